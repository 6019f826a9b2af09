/*
 * Searches and fills the four-level device catalog: main family, then vendor, then product family,
 * then one entry per description file. Each Search method scans its list in order and returns the
 * first child whose name field equals the text exactly, or null when none does. Insert_in_Catalog
 * walks down those levels with the Search methods and appends each missing level to the end of its
 * list, so the catalog keeps the order in which things were first filed.
 */
#include "gsdml/catalog.h"

namespace zv {
namespace {

// Generic first-match search over a list of unique_ptr entries that compares the member named by
// field; the result is a raw pointer that the list still owns.
template <class List, class Field>
auto first_with(const List& list, Field field, const std::string& text) -> decltype(list.front().get()) {
    for (const auto& e : list)
        if ((*e).*field == text) return e.get();
    return nullptr;
}

}  // namespace

TCat_GSDML* TCat_ProductFamily::SearchGSDML(const std::string& Name_GSDML) const {
    for (const auto& g : GSDML_List)
        if (g->GSDML->FGSDML_FileName == Name_GSDML) return g.get();
    return nullptr;
}

TCat_ProductFamily* TCat_Vendor::SearchProductFamily(const std::string& ProductFamily) const {
    return first_with(ProductFamily_List, &TCat_ProductFamily::FProductFamily, ProductFamily);
}

TCat_Vendor* TCat_MainFamily::SearchVendor(const std::string& Vendor) const {
    return first_with(Vendor_List, &TCat_Vendor::FVendor, Vendor);
}

TCat_MainFamily* TPROFINET_Catalog::SearchMainFamily(const std::string& MainFamily) const {
    return first_with(MainFamily_list, &TCat_MainFamily::FMainFamily, MainFamily);
}

int TPROFINET_Catalog::Insert_in_Catalog(std::unique_ptr<TGSDML_Summary>& app_GSDML) {
    // A null summary files nothing and returns 0.
    if (!app_GSDML) return 0;
    const TGSDML_Summary& family = *app_GSDML;
    const std::string& vendor_name = app_GSDML->FVendorName;

    TCat_MainFamily* main = SearchMainFamily(family.FMainFamily);
    if (!main) {
        MainFamily_list.push_back(std::make_unique<TCat_MainFamily>());
        main = MainFamily_list.back().get();
        main->FMainFamily = family.FMainFamily;
    }
    TCat_Vendor* vendor = main->SearchVendor(vendor_name);
    if (!vendor) {
        main->Vendor_List.push_back(std::make_unique<TCat_Vendor>());
        vendor = main->Vendor_List.back().get();
        vendor->FVendor = vendor_name;
    }
    TCat_ProductFamily* product = vendor->SearchProductFamily(family.FProductFamily);
    if (!product) {
        vendor->ProductFamily_List.push_back(std::make_unique<TCat_ProductFamily>());
        product = vendor->ProductFamily_List.back().get();
        product->FProductFamily = family.FProductFamily;
    }
    // A duplicate can only sit under a product family that already existed, so returning 0 here
    // leaves no empty levels behind, and app_GSDML is left untouched for the caller.
    if (product->SearchGSDML(app_GSDML->FGSDML_FileName)) return 0;
    auto entry = std::make_unique<TCat_GSDML>();
    entry->GSDML = std::move(app_GSDML);
    product->GSDML_List.push_back(std::move(entry));
    return 1;
}

}  // namespace zv
