#include "gsdml/catalog_summary.h"

#include <algorithm>

namespace zv {

namespace {

const TCat_Text* find_text(const std::vector<TCat_Text>& texts, std::string_view id) {
    auto it = std::lower_bound(texts.begin(), texts.end(), id,
                               [](const TCat_Text& t, std::string_view v) { return t.FTextId < v; });
    return it == texts.end() || it->FTextId != id ? nullptr : &*it;
}

const std::string* in_language(const TGSDML_Summary& s, std::string_view id, std::string_view lang) {
    const TCat_Text* t = lang.empty() || id.empty() ? nullptr : find_text(s.Texts, id);
    if (t)
        for (const auto& [index, value] : t->others)
            if (index < s.Languages.size() && s.Languages[index] == lang) return &value;
    return nullptr;
}

}  // namespace

std::string TGSDML_Summary::text(std::string_view id, std::string_view lang) const {
    if (id.empty()) return {};
    if (const std::string* t = in_language(*this, id, lang)) return *t;
    const TCat_Text* t = find_text(Texts, id);
    return t ? t->primary : std::string(id);
}

std::string TGSDML_Summary::category(std::string_view ref, std::string_view item_text_id, std::string_view lang) const {
    if (ref.empty()) return {};
    if (const std::string* t = in_language(*this, ref, lang)) return *t;
    if (const std::string* t = in_language(*this, item_text_id, lang)) return *t;
    return text(ref);
}

TGSDML_Summary summarize(const TGSDML& g) {
    TGSDML_Summary s;
    s.FGSDML_FileName = g.FGSDML_FileName;
    s.FGSDML_Path = g.FGSDML_Path;
    const TDeviceIdentity& id = g.ProfileBody.DeviceIdentity;
    s.FVendorName = id.FVendorName;
    s.FVendorID = id.FVendorID;
    s.FDeviceID = id.FDeviceID;
    s.FMainFamily = g.ProfileBody.DeviceFunction.Family.FMainFamily;
    s.FProductFamily = g.ProfileBody.DeviceFunction.Family.FProductFamily;
    const TApplicationProcess& app = g.ProfileBody.ApplicationProcess;
    const TExternalTextList* texts = app.ExternalTextList.get();
    if (texts)
        for (const TLanguage& l : texts->LanguageList) s.Languages.push_back(l.FLang);

    auto item_text_id = [&](const std::string& ref) -> std::string {
        if (ref.empty() || !app.CategoryList) return {};
        for (const TCategoryItem& c : app.CategoryList->CategoryList)
            if (c.FID == ref) return c.FTextId;
        return {};
    };
    std::vector<std::string> ids;
    if (app.DeviceAccessPointList)
        for (const TDeviceAccessPointItem& ap : app.DeviceAccessPointList->DevAccPointItemList) {
            const TModuleInfo& m = ap.ModuleInfo;
            TCat_AccessPoint& a = s.AccessPoints.emplace_back();
            a.FID = ap.FID;
            a.FModuleIdentNumber = ap.FModuleIdentNumber;
            a.FPhysicalSlots = ap.FPhysicalSlots;
            a.FMinDeviceInterval = ap.FMinDeviceInterval;
            a.FName = m.FName;
            a.FInfoText = m.FInfoText;
            a.FCategoryRef = m.FCategoryRef;
            a.FSubCategory1Ref = m.FSubCategory1Ref;
            a.FVendorName = m.FVendorName;
            a.FOrderNumber = m.FOrderNumber;
            a.FCategoryTextId = item_text_id(m.FCategoryRef);
            a.FSubCategory1TextId = item_text_id(m.FSubCategory1Ref);
            a.UseableModules = ap.UseableModules ? static_cast<uint32_t>(ap.UseableModules->ModuleItemRefList.size()) : 0;
            a.Timing = access_point_timing(ap);
            for (const std::string* t : {&m.FName, &m.FInfoText, &m.FCategoryRef, &m.FSubCategory1Ref,
                                         static_cast<const std::string*>(&a.FCategoryTextId),
                                         static_cast<const std::string*>(&a.FSubCategory1TextId)})
                if (!t->empty()) ids.push_back(*t);
        }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const std::string& tid : ids) {
        TCat_Text& t = s.Texts.emplace_back();
        t.FTextId = tid;
        t.primary = g.GetString_ExternalTextList(tid);
        if (!texts) continue;
        for (size_t l = 0; l < texts->LanguageList.size(); ++l) {
            // The first text of a TextId counts, as in the primary language.
            for (const TTextItem& item : texts->LanguageList[l].TextList)
                if (item.FTextId == tid) {
                    t.others.emplace_back(static_cast<uint32_t>(l), std::string(item.FValue));
                    break;
                }
        }
    }
    return s;
}

}  // namespace zv
