/*
 * Builds the catalog's per-file summary in two ways that are meant to agree: summarize copies it
 * out of a fully decoded model, while read_gsdml_summary parses the file's bytes in place and
 * reads only the identity, function, access-point, category and text elements a summary needs.
 * Both gather the TextIds the access points name through take_module_info, sort and dedupe them,
 * and then fill Texts. The primary language's text comes first, then any other languages. Text
 * lookups later use binary search over that sorted list, and in_language resolves a language code
 * through the index stored with each text.
 */
#include "gsdml/catalog_summary.h"

#include <algorithm>

#include "gsdml/gsdml_read.h"
#include "text/file_io.h"

namespace zv {

namespace {

// Texts is sorted by FTextId (sort_unique runs before it is filled), so a binary search finds the
// id; nullptr when no entry carries exactly this id.
const TCat_Text* find_text(const std::vector<TCat_Text>& texts, std::string_view id) {
    auto it = std::lower_bound(texts.begin(), texts.end(), id,
                               [](const TCat_Text& t, std::string_view v) { return t.FTextId < v; });
    return it == texts.end() || it->FTextId != id ? nullptr : &*it;
}

// Null for an empty language or id, so callers fall back to the primary text. Example: Languages
// {"de","fr"} and others {(1,"x")} with lang "fr" gives "x"; with "de" it gives null.
const std::string* in_language(const TGSDML_Summary& s, std::string_view id, std::string_view lang) {
    const TCat_Text* t = lang.empty() || id.empty() ? nullptr : find_text(s.Texts, id);
    if (t)
        for (const auto& [index, value] : t->others)
            if (index < s.Languages.size() && s.Languages[index] == lang) return &value;
    return nullptr;
}

// The TextId of the CategoryItem `ref` names; empty when none does.
std::string category_text_id(const TCategoryList* categories, const std::string& ref) {
    // A linear scan in list order, so the first CategoryItem whose ID equals `ref` wins; a null
    // list or an empty reference gives an empty id.
    if (!ref.empty() && categories)
        for (const TCategoryItem& c : categories->CategoryList)
            if (c.FID == ref) return c.FTextId;
    return {};
}

// An access point's ModuleInfo into its catalog entry; the TextIds the entry
// names go to `ids`.
void take_module_info(TCat_AccessPoint& a, const TModuleInfo& m, const TCategoryList* categories,
                      std::vector<std::string>& ids) {
    a.FCategoryTextId = category_text_id(categories, m.FCategoryRef);
    a.FSubCategory1TextId = category_text_id(categories, m.FSubCategory1Ref);
    a.FName = m.FName;
    a.FInfoText = m.FInfoText;
    a.FCategoryRef = m.FCategoryRef;
    a.FSubCategory1Ref = m.FSubCategory1Ref;
    a.FVendorName = m.FVendorName;
    a.FOrderNumber = m.FOrderNumber;
    // Vendor name and order number are plain values, not TextIds, so they are not collected; empty
    // fields add nothing.
    for (const std::string* t :
         {&a.FName, &a.FInfoText, &a.FCategoryRef, &a.FSubCategory1Ref, &a.FCategoryTextId, &a.FSubCategory1TextId})
        if (!t->empty()) ids.push_back(*t);
}

void sort_unique(std::vector<std::string>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace

// Fallback chain: `lang`'s text, then the primary text, then the id itself. Example: "T9" absent
// from Texts returns "T9".
std::string TGSDML_Summary::text(std::string_view id, std::string_view lang) const {
    if (id.empty()) return {};
    if (const std::string* t = in_language(*this, id, lang)) return *t;
    const TCat_Text* t = find_text(Texts, id);
    return t ? t->primary : std::string(id);
}

// The reference's own text in `lang` is tried before the CategoryItem's TextId; the primary
// fallback always uses the reference, never item_text_id.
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

    std::vector<std::string> ids;
    if (app.DeviceAccessPointList)
        for (const TDeviceAccessPointItem& ap : app.DeviceAccessPointList->DevAccPointItemList) {
            TCat_AccessPoint& a = s.AccessPoints.emplace_back();
            a.FID = ap.FID;
            a.FModuleIdentNumber = ap.FModuleIdentNumber;
            a.FPhysicalSlots = ap.FPhysicalSlots;
            a.FMinDeviceInterval = ap.FMinDeviceInterval;
            // Counts the module references rather than copying them; no list gives 0.
            a.UseableModules = ap.UseableModules ? static_cast<uint32_t>(ap.UseableModules->ModuleItemRefList.size()) : 0;
            a.Timing = access_point_timing(ap);
            take_module_info(a, ap.ModuleInfo, app.CategoryList.get(), ids);
        }
    sort_unique(ids);
    for (const std::string& tid : ids) {
        TCat_Text& t = s.Texts.emplace_back();
        t.FTextId = tid;
        t.primary = g.GetString_ExternalTextList(tid);
        if (!texts) continue;
        // Language index l matches the position in Languages pushed above, which is what
        // in_language relies on.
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

namespace {

using gsdml_read::Node;

// The first text of each wanted TextId (sorted, unique) in one language section,
// as the model's lists keep them: Text items in document order, an absent
// attribute read as empty.
std::vector<const char*> first_texts(Node section, const std::vector<std::string>& ids) {
    // Entries point into the parsed document and are only valid while it lives, so callers copy
    // them into strings before the document goes away.
    std::vector<const char*> found(ids.size(), nullptr);
    size_t missing = ids.size();
    // Stops early once every wanted id has its text, so a long language section is not scanned
    // past the last id it needs.
    for (Node c = section.first_child(); c && missing; c = c.next_sibling()) {
        if (!gsdml_read::is_named(c, "Text")) continue;
        const std::string_view id = c.attribute("TextId").value();
        auto it = std::lower_bound(ids.begin(), ids.end(), id);
        if (it == ids.end() || *it != id) continue;
        const char*& slot = found[static_cast<size_t>(it - ids.begin())];
        // A later duplicate of an already found TextId is ignored, keeping the first in document
        // order.
        if (slot) continue;
        slot = c.attribute("Value").value();
        --missing;
    }
    return found;
}

// The body's pieces a summary holds, each read by the model's own Read_ where
// one exists, in the model's order, so that the same elements are required.
bool read_summary_body(TGSDML_Summary& s, Node body) {
    using namespace gsdml_read;
    TDeviceIdentity identity;
    TDeviceFunction function;
    // Identity and function are read before ApplicationProcess is looked up, so a file lacking
    // several elements reports the same first failure the full decoder would.
    if (!required(body, "DeviceIdentity", identity, &TDeviceIdentity::Read_DeviceIdentity) ||
        !required(body, "DeviceFunction", function, &TDeviceFunction::Read_DeviceFunction))
        return false;
    s.FVendorName = std::move(identity.FVendorName);
    s.FVendorID = identity.FVendorID;
    s.FDeviceID = identity.FDeviceID;
    s.FMainFamily = std::move(function.Family.FMainFamily);
    s.FProductFamily = std::move(function.Family.FProductFamily);

    Node app = find_child(body, "ApplicationProcess");
    if (!app) {
        note_failure(body, "required element ApplicationProcess is missing");
        return false;
    }
    Node aps = find_child(app, "DeviceAccessPointList");
    if (!aps) {
        note_failure(app, "required element DeviceAccessPointList is missing");
        return false;
    }
    std::vector<TModuleInfo> infos;
    size_t count = 0;
    // First pass counts the items only, so both vectors are reserved once; `s.AccessPoints[i]`
    // below relies on infos and AccessPoints growing in step.
    for (Node c = aps.first_child(); c; c = c.next_sibling()) count += is_named(c, "DeviceAccessPointItem");
    infos.reserve(count);
    s.AccessPoints.reserve(count);
    for (Node c = aps.first_child(); c; c = c.next_sibling()) {
        if (!is_named(c, "DeviceAccessPointItem")) continue;
        TDeviceAccessPointItem ap;
        // A failing head read rejects the whole file, as the full decode would.
        if (!ap.read_head(c)) return false;
        // The timing is the interface's; its ports are not read.
        if (Node sys = find_child(c, "SystemDefinedSubmoduleList")) {
            IgnoredResult ignored;
            ap.SystemDefinedSubmoduleList = std::make_unique<TSystemDefinedSubmoduleList>();
            required(sys, "InterfaceSubmoduleItem", ap.SystemDefinedSubmoduleList->InterfaceSubmoduleItem,
                     &TInterfaceSubmoduleItem::Read_InterfaceSubmoduleItem);
        }
        TCat_AccessPoint& a = s.AccessPoints.emplace_back();
        a.FID = std::move(ap.FID);
        a.FModuleIdentNumber = ap.FModuleIdentNumber;
        a.FPhysicalSlots = std::move(ap.FPhysicalSlots);
        a.FMinDeviceInterval = ap.FMinDeviceInterval;
        a.Timing = access_point_timing(ap);
        // A ModuleItemRef's read never fails, so the model keeps one per element.
        if (Node useable = find_child(c, "UseableModules"))
            for (Node r = useable.first_child(); r; r = r.next_sibling()) a.UseableModules += is_named(r, "ModuleItemRef");
        // ModuleInfo is kept aside because category TextIds can only be resolved once
        // CategoryList, read below, is known.
        infos.push_back(std::move(ap.ModuleInfo));
    }

    TCategoryList categories;
    // CategoryList is optional (child, not required); without it the category TextIds stay empty.
    child(app, "CategoryList", categories, &TCategoryList::Read_CategoryList);
    Node texts = find_child(app, "ExternalTextList");
    // Checked after CategoryList to keep the model's order of reading and thus of failures.
    if (!texts) {
        note_failure(app, "required element ExternalTextList is missing");
        return false;
    }

    std::vector<std::string> ids;
    for (size_t i = 0; i < infos.size(); ++i) take_module_info(s.AccessPoints[i], infos[i], &categories, ids);
    sort_unique(ids);

    s.Texts.resize(ids.size());
    const std::vector<const char*> primary = first_texts(find_child(texts, "PrimaryLanguage"), ids);
    for (size_t k = 0; k < ids.size(); ++k) {
        s.Texts[k].FTextId = ids[k];
        // A TextId the primary language lacks keeps the id itself as its text, matching text()'s
        // last fallback.
        s.Texts[k].primary = primary[k] ? primary[k] : ids[k];
    }
    for (Node l = texts.first_child(); l; l = l.next_sibling()) {
        if (!is_named(l, "Language")) continue;
        // The index is taken before the push, so it is the new language's position in Languages.
        const auto index = static_cast<uint32_t>(s.Languages.size());
        // Every Language element is listed, even one that has none of the wanted texts.
        s.Languages.emplace_back(l.attribute("xml:lang").value());
        const std::vector<const char*> found = first_texts(l, ids);
        for (size_t k = 0; k < ids.size(); ++k)
            if (found[k]) s.Texts[k].others.emplace_back(index, found[k]);
    }
    return true;
}

// Parses `bytes` in place: they are the document's text while it is read.
std::unique_ptr<TGSDML_Summary> summary_in_place(std::string& bytes, const std::filesystem::path& file,
                                                 std::string& failure) {
    pugi::xml_document doc;
    // The document refers to `bytes` while it lives; `doc` is local, and every value kept in the
    // summary is copied out before it is destroyed.
    parse_gsdml_bytes(doc, bytes, file);
    auto s = std::make_unique<TGSDML_Summary>();
    // File name and folder are set before reading so that they are in place once the body is read.
    s->FGSDML_FileName = file.filename().string();
    s->FGSDML_Path = gsdml_folder_of(file);
    if (!read_gsdml_profile(doc, [&](pugi::xml_node, pugi::xml_node body) { return read_summary_body(*s, body); },
                            failure))
        return nullptr;
    return s;
}
}  // namespace

std::unique_ptr<TGSDML_Summary> read_gsdml_summary_bytes(std::string bytes, const std::filesystem::path& file,
                                                         std::string& failure) {
    // Taking `bytes` by value gives the in-place parse its own copy to modify.
    return summary_in_place(bytes, file, failure);
}

std::unique_ptr<TGSDML_Summary> read_gsdml_summary(const std::filesystem::path& file, std::string& failure,
                                                   std::string* buffer) {
    std::string own;
    // A caller's buffer is reused across files so its capacity carries over; otherwise a local
    // string holds the bytes for this call only.
    std::string& bytes = buffer ? *buffer : own;
    read_file_into(file, bytes);
    return summary_in_place(bytes, file, failure);
}

}  // namespace zv
