// Device description files come from anywhere: decoding one must never crash,
// whatever its bytes, and neither may what the catalog then does with it.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "fuzz_folder.h"
#include "gsdml/catalog_form.h"
#include "text/error.h"

namespace {

// Calls the accessors that derive values from the decoded model: subslot names, IO data and record
// constants, over each access point and the submodule list.
void use(const zv::TGSDML& g) {
    const zv::TApplicationProcess& ap = g.ProfileBody.ApplicationProcess;
    auto records = [](const zv::TRecordDataList* r) {
        if (r)
            for (const auto& rec : r->ParameterRecordDataItemList) (void)rec.GetConstData();
    };
    for (const auto& d : ap.DeviceAccessPointList->DevAccPointItemList) {
        (void)d.Get_SubslotName(1);
        if (d.VirtualSubmoduleList)
            for (const auto& v : d.VirtualSubmoduleList->VirtualSubmoduleItelList) {
                (void)v.IOData.Get_Input();
                (void)v.IOData.Get_Output();
                records(v.RecordDataList.get());
            }
    }
    if (ap.SubmoduleList)
        for (const auto& s : ap.SubmoduleList->SubmoduleList) records(s.RecordDataList());
    // A fresh model parses the reduction ratio text of each access point that has timing
    // properties.
    zv::TGSDML scratch;
    for (const auto& d : ap.DeviceAccessPointList->DevAccPointItemList)
        if (d.ApplicationRelations && d.ApplicationRelations->TimingProperties)
            scratch.GetValuesFromValueList(d.ApplicationRelations->TimingProperties->FReductionRatio);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path dir = [] {
        return fuzz_folder("gsdml");
    }();
    {
        // Truncated on each run, so a shorter input leaves no tail of the previous one.
        std::ofstream out(dir / "GSDML-fuzz.xml", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto g = std::make_unique<zv::TGSDML>();
    try {
        // A false result and a zv::Error are both refusals and end the run.
        if (!zv::decode_gsdml_file(*g, dir / "GSDML-fuzz.xml")) return 0;
    } catch (const zv::Error&) {
        return 0;
    }
    use(*g);
    zv::TPROFINET_Catalog catalog;
    // The summary goes into the catalog; the form shows it and then clicks each tree node in turn.
    auto summary = std::make_unique<zv::TGSDML_Summary>(zv::summarize(*g));
    catalog.Insert_in_Catalog(summary);
    zv::ProfinetCatalogForm form(catalog, dir);
    form.FormShow();
    for (int n = 0; n < static_cast<int>(form.tree.nodes.size()); ++n) form.TW_CatalogClick(n);
    return 0;
}
