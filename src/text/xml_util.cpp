/*
 * Thin helpers over pugixml that load documents from bytes or files through the file readers, find
 * element children while skipping comments, and save documents through the atomic writer. Every
 * parse goes through load_xml_bytes, so every reader gets the same options and the same error
 * text.
 */
#include "text/xml_util.h"

#include <sstream>

#include "text/error.h"
#include "text/file_io.h"

namespace zv {

// parse_comments keeps comments as nodes, and parse_ws_pcdata_single keeps whitespace-only text
// when it is an element's only child. A failure throws with the offset of the byte where parsing
// stopped.
void load_xml_bytes(pugi::xml_document& doc, std::string_view bytes, const std::string& what) {
    pugi::xml_parse_result r =
        doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_comments | pugi::parse_ws_pcdata_single);
    if (!r) {
        throw Error(what + " is not well-formed XML: " + r.description() + " at byte " +
                    std::to_string(r.offset));
    }
}

void load_xml_file(pugi::xml_document& doc, const std::filesystem::path& file) {
    load_xml_bytes(doc, read_file(file), file.string());
}

// When nothing is at the path, doc is not touched at all.
bool load_xml_file_if_present(pugi::xml_document& doc, const std::filesystem::path& file) {
    const auto bytes = read_file_if_present(file);
    if (!bytes) return false;
    load_xml_bytes(doc, *bytes, file.string());
    return true;
}

// Gives a null node when the document has no element.
pugi::xml_node first_node(const pugi::xml_document& doc) {
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element) return n;
    return {};
}

// An element that is present but empty gives an empty string, which is told apart from a missing
// element.
std::optional<std::string> child_text(const pugi::xml_node& parent, const char* name) {
    pugi::xml_node c = parent.child(name);
    if (!c) return std::nullopt;
    return std::string(c.text().get());
}

std::vector<pugi::xml_node> elements(const pugi::xml_node& parent) {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) out.push_back(c);
    return out;
}

// format_raw writes no indentation or line breaks between nodes.
std::string xml_to_string(const pugi::xml_document& doc) {
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

void save_xml_file(const pugi::xml_document& doc, const std::filesystem::path& file) {
    write_file_atomic(file, xml_to_string(doc));
}

}  // namespace zv
