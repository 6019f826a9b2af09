// Decoding whole files: required elements at every level, files that are not
// well-formed, the file name rule, encodings and namespaces.
#include <gtest/gtest.h>

#include "gsdml/gsdml_test_support.h"
#include "text/error.h"

using namespace zv;
using gsdtest::replaced;

namespace {
// All decoding tests derive their input from this fixture text by replacement.
const std::string kMinimal = gsdtest::fixture_text("GSDML-minimal.xml");
}

TEST(Decode, MinimalFileAndNameFields) {
    TGSDML g;
    // Decode_GSDML joins folder and name as plain strings, so the folder must end with the
    // separator.
    const std::string folder = gsdtest::fixture("").string();  // ends with the separator
    ASSERT_TRUE(g.Decode_GSDML(folder, "GSDML-minimal.xml")) << g.Decode_Failure;
    EXPECT_EQ(g.FGSDML_FileName, "GSDML-minimal.xml");
    EXPECT_EQ(g.FGSDML_Path, folder);
    EXPECT_EQ(g.ProfileBody.DeviceIdentity.FVendorID, 0xAA);
    EXPECT_EQ(g.ProfileBody.DeviceFunction.Family.FProductFamily, "Small");
    EXPECT_EQ(g.ProfileHeader.FProfileRevision, "1.00");
    EXPECT_EQ(g.GetString_ExternalTextList("T_M1"), "Module one");
}

TEST(Decode, FolderAndNameAreRunTogether) {
    TGSDML g;
    std::string folder = gsdtest::fixture("").string();
    // Without the separator the joined path names a file that does not exist, so decoding fails.
    folder.pop_back();  // no trailing separator: ".../gsdmlGSDML-minimal.xml" does not exist
    EXPECT_FALSE(g.Decode_GSDML(folder, "GSDML-minimal.xml"));
    // A failed decode leaves the file name unset rather than recording the name it attempted.
    EXPECT_EQ(g.FGSDML_FileName, "") << "left untouched";
    EXPECT_FALSE(g.Decode_GSDML(gsdtest::fixture("").string(), "GSDML-none.xml"));
    // The folder two levels above the fixtures holds a folder named gsdml; decoding it as a file
    // must fail.
    EXPECT_FALSE(g.Decode_GSDML(gsdtest::fixture("").parent_path().parent_path().string() + "/", "gsdml"))
        << "a folder is not a file";
}

// The file with the n-th element `tag` (0 = first) renamed to tagX, so it is
// still well-formed but that element is gone.
std::string without(std::string text, const std::string& tag, int nth = 0) {
    // Searches for the nth opening tag with exactly this name. A match followed by anything other
    // than a blank, '>' or '/' is a longer name, e.g. <NameX for tag Name, and is skipped.
    size_t at = std::string::npos, from = 0;
    for (int i = 0; i <= nth; ++i) {
        at = text.find("<" + tag, from);
        while (at != std::string::npos && text[at + 1 + tag.size()] != ' ' && text[at + 1 + tag.size()] != '>' &&
               text[at + 1 + tag.size()] != '/')
            at = text.find("<" + tag, at + 1);
        if (at == std::string::npos) break;
        from = at + 1;
    }
    // A missing tag fails the test and returns the text unchanged.
    EXPECT_NE(at, std::string::npos) << tag;
    if (at == std::string::npos) return text;
    // gt is found before the X is inserted. After the insert it points one character early, at '/'
    // when the tag is self-closing.
    size_t gt = text.find('>', at);
    text.insert(at + 1 + tag.size(), "X");
    if (text[gt] != '/') {  // gt is now one before '>' of the opening tag
        size_t close = text.find("</" + tag + ">", gt);
        // For an element with content, the first closing tag after it is renamed too, so the text
        // stays well-formed.
        if (close != std::string::npos) text.insert(close + 2 + tag.size(), "X");
    }
    return text;
}

TEST(Decode, MissingRequiredElementAtEveryLevel) {
    struct Case {
        const char* tag;
        int nth;
        const char* what;
    } cases[] = {
        {"ISO15745Profile", 0, "root"},
        {"ProfileHeader", 0, "header"},
        {"ProfileBody", 0, "body"},
        {"DeviceIdentity", 0, "identity"},
        {"DeviceFunction", 0, "function"},
        {"Family", 0, "family"},
        {"ApplicationProcess", 0, "application process"},
        {"DeviceAccessPointList", 0, "access point list"},
        {"ExternalTextList", 0, "texts"},
        {"ModuleInfo", 0, "access point's module info"},
        {"Name", 0, "access point's name"},
        {"InfoText", 0, "access point's info text"},
        {"IOConfigData", 0, "io config"},
        {"ModuleInfo", 1, "module's module info"},
        {"IOData", 0, "submodule's io data"},
    };
    zvtest::TempDir dir;
    for (const Case& c : cases) {
        TGSDML g;
        // With nth, the second ModuleInfo is the module's, because the access point's ModuleInfo
        // comes first in the fixture.
        EXPECT_FALSE(gsdtest::decode_bytes(g, dir, without(kMinimal, c.tag, c.nth))) << c.what;
        // The failure text must name the removed element, so a user can tell which element is
        // absent.
        EXPECT_NE(g.Decode_Failure.find(std::string("element ") + c.tag + " is missing"), std::string::npos)
            << c.what << ": " << g.Decode_Failure;
    }
}

TEST(Decode, ItemFailuresFailTheFileButIgnoredChildrenDoNot) {
    zvtest::TempDir dir;
    struct Case {
        const char* what;
        std::string from, to;
        bool decodes;
    } cases[] = {
        {"channel without Data",
         "<DataItem DataType=\"Unsigned8\" TextId=\"T_In\"/>",
         "<DataItem DataType=\"Unsigned8\" TextId=\"T_In\"/><Channel Number=\"1\"/>", false},
        {"port delay not a number in the submodule list",
         "<ExternalTextList>",
         "<SubmoduleList><PortSubmoduleItem ID=\"P\" MaxPortRxDelay=\"fast\"/></SubmoduleList><ExternalTextList>",
         false},
        {"port delay not a number under an access point (ignored there)",
         "<IOConfigData MaxInputLength=\"10\" MaxOutputLength=\"10\"/>",
         "<IOConfigData/><SystemDefinedSubmoduleList><InterfaceSubmoduleItem ID=\"IF\"/>"
         "<PortSubmoduleItem ID=\"P\" MaxPortTxDelay=\"1.5\"/></SystemDefinedSubmoduleList>",
         true},
        {"measurement number not a number",
         "<IOData>",
         "<PROFIenergy><MeasurementList><MeasurementItem Number=\"n\"/></MeasurementList></PROFIenergy><IOData>",
         false},
        {"diagnosis without Name",
         "<ExternalTextList>",
         "<ChannelDiagList><ChannelDiagItem ErrorType=\"1\"/></ChannelDiagList><ExternalTextList>", false},
        {"safety record without F_SIL (ignored by its list)",
         "<IOData>",
         "<RecordDataList><F_ParameterRecordDataItem F_ParamDescCRC=\"1\"><F_Check_iPar/></F_ParameterRecordDataItem>"
         "</RecordDataList><IOData>",
         true},
    };
    for (const Case& c : cases) {
        // Each case swaps one fragment. Failures in items fail the whole file, while failures in
        // children that a list ignores leave the file decodable.
        std::string text = replaced(kMinimal, c.from, c.to);
        TGSDML g;
        EXPECT_EQ(gsdtest::decode_bytes(g, dir, text), c.decodes) << c.what << ": " << g.Decode_Failure;
        if (c.decodes) {
            // A file that decodes must leave no failure text behind, even when children were
            // skipped.
            EXPECT_EQ(g.Decode_Failure, "") << c.what;
        }
    }
}

// A record's bytes are made from its Length: a length no record can have
// fails the file with the element and the value, before anything is allocated.
TEST(Decode, RecordLengthsBeyondARecordDoNotDecode) {
    zvtest::TempDir dir;
    struct Case {
        const char* length;
        bool decodes;
    } cases[] = {{"2147483647", false}, {"0x80000000", false}, {"-1", false}, {"65536", false},
                 {"65535", true},       {"0", true},           {"x", true}};  // not a number: 0
    const std::string dap_io = "<IOConfigData MaxInputLength=\"10\" MaxOutputLength=\"10\"/>";
    for (const Case& c : cases) {
        const std::string record = "<RecordDataList><ParameterRecordDataItem Index=\"1\" Length=\"" +
                                   std::string(c.length) + "\"/></RecordDataList>";
        // In a module's submodule, and under the access point, whose children's
        // failures are otherwise ignored.
        for (const std::string& text :
             {replaced(kMinimal, "<IOData>", record + "<IOData>"),
              replaced(kMinimal, dap_io,
                       dap_io + "<VirtualSubmoduleList><VirtualSubmoduleItem ID=\"V\">" + record +
                           "<IOData/></VirtualSubmoduleItem></VirtualSubmoduleList>")}) {
            TGSDML g;
            EXPECT_EQ(gsdtest::decode_bytes(g, dir, text), c.decodes) << c.length << ": " << g.Decode_Failure;
            if (c.decodes) continue;
            EXPECT_NE(g.Decode_Failure.find("ParameterRecordDataItem"), std::string::npos) << g.Decode_Failure;
            // The failure text must name both the element and the exact Length value as written in
            // the file.
            EXPECT_NE(g.Decode_Failure.find("Length \"" + std::string(c.length) + "\""), std::string::npos)
                << g.Decode_Failure;
        }
    }
}

TEST(Decode, WithoutPrimaryLanguageEveryLookupGivesTheId) {
    zvtest::TempDir dir;
    // Renaming PrimaryLanguage removes every primary text.
    std::string text = without(kMinimal, "PrimaryLanguage");
    TGSDML g;
    ASSERT_TRUE(gsdtest::decode_bytes(g, dir, text));
    // Without primary texts, a lookup returns the text ID itself instead of failing.
    EXPECT_EQ(g.GetString_ExternalTextList("T_M1"), "T_M1");
}

TEST(Decode, SafetyParametersKeepTheirOwnDefaults) {
    zvtest::TempDir dir;
    std::string record =
        "<RecordDataList><F_ParameterRecordDataItem F_ParamDescCRC=\"0x1234\" Index=\"100\">"
        "<F_Check_iPar/><F_SIL DefaultValue=\"SIL2\"/><F_CRC_Length/><F_Block_ID DefaultValue=\"3\"/>"
        "<F_Par_Version/><F_Source_Add DefaultValue=\"0x10\" Changeable=\"false\"/><F_Dest_Add/><F_WD_Time/>"
        "<F_Par_CRC/><F_iPar_CRC DefaultValue=\"0xFFFFFFFF\"/></F_ParameterRecordDataItem></RecordDataList><IOData>";
    TGSDML g;
    // The safety record replaces the start of IOData, so it lands in the first module's first
    // virtual submodule.
    ASSERT_TRUE(gsdtest::decode_bytes(g, dir, replaced(kMinimal, "<IOData>", record))) << g.Decode_Failure;
    const auto& vs = g.ProfileBody.ApplicationProcess.ModuleList->ModuleItemList[0]
                         .VirtualSubmoduleList->VirtualSubmoduleItelList[0];
    ASSERT_TRUE(vs.RecordDataList && vs.RecordDataList->F_ParameterRecordDataItem);
    const TF_ParameterRecordDataItem& f = *vs.RecordDataList->F_ParameterRecordDataItem;
    // Hex attributes are read as numbers: 0x1234 and 0x10 give 4660 and 16.
    EXPECT_EQ(f.FF_ParamDescCRC, 0x1234);
    EXPECT_EQ(f.F_SIL.FDefaultValue, "SIL2");
    // Visibility and changeability defaults differ between parameters. F_SIL is changeable without
    // saying so, F_Check_iPar is hidden, and F_Block_ID is visible but fixed.
    EXPECT_TRUE(f.F_SIL.FChangeable);
    EXPECT_FALSE(f.F_Check_iPar.FVisible);
    EXPECT_TRUE(f.F_Block_ID.FVisible);
    EXPECT_FALSE(f.F_Block_ID.FChangeable);
    EXPECT_EQ(f.F_Block_ID.FDefaultValue, 3);
    EXPECT_EQ(f.F_Source_Add.FDefaultValue, 16);
    EXPECT_FALSE(f.F_Source_Add.FChangeable);
    // An optional parameter that is absent stays empty instead of taking default values.
    EXPECT_FALSE(f.F_CRC_Seed) << "optional and absent";
    ASSERT_TRUE(f.F_iPar_CRC);
    // The largest 32-bit value must come through the parse intact.
    EXPECT_EQ(f.F_iPar_CRC->FDefaultValue, 0xFFFFFFFFu);
}

TEST(Decode, NotWellFormedRaisesWithPosition) {
    TGSDML g;
    try {
        decode_gsdml_file(g, gsdtest::fixture("not-well-formed.xml"));
        FAIL() << "no error raised";
    } catch (const Error& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("not-well-formed.xml"), std::string::npos) << m;
        // The error must name the file and the line of the XML error so the user can find it.
        EXPECT_NE(m.find("line 4"), std::string::npos) << m;
    }
}

TEST(Decode, EncodingsReachTheUserAsTheRightCharacters) {
    // "Gerät" and "±" in the file's own encoding; the model always holds UTF-8.
    const std::string utf8_text = "Ger\xC3\xA4t \xC2\xB1";
    const std::string latin1_text = "Ger\xE4t \xB1";
    // Builds a file with the given declaration, module text and line endings; every '\n' is
    // replaced by eol.
    auto doc = [&](const std::string& decl, const std::string& value, const std::string& eol) {
        std::string t = replaced(kMinimal, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", decl);
        t = replaced(t, "Value=\"Module one\"", "Value=\"" + value + "\"");
        std::string out;
        for (char c : t) out += c == '\n' ? eol : std::string(1, c);
        return out;
    };
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-8 declared", doc("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", utf8_text, "\n")},
        {"UTF-8 with byte-order mark", "\xEF\xBB\xBF" + doc("<?xml version=\"1.0\"?>\r\n", utf8_text, "\r\n")},
        {"UTF-8 without declaration", doc("", utf8_text, "\n")},
        {"ISO-8859-1 declared, CR LF", doc("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", latin1_text, "\r\n")},
        {"iso-8859-1 in single quotes", doc("<?xml version='1.0' encoding='iso-8859-1'?>\n", latin1_text, "\n")},
        {"windows-1252 declared", doc("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n", latin1_text, "\n")},
        {"Latin-1 bytes without declaration", doc("", latin1_text, "\r\n")},
        {"Latin-1 bytes declared UTF-8", doc("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", latin1_text, "\n")},
    };
    zvtest::TempDir dir;
    for (const Case& c : cases) {
        TGSDML g;
        ASSERT_TRUE(gsdtest::decode_bytes(g, dir, c.bytes)) << c.what << ": " << g.Decode_Failure;
        EXPECT_EQ(g.GetString_ExternalTextList("T_M1"), utf8_text) << c.what;
    }
}

TEST(Decode, Utf16WithByteOrderMark) {
    // The declaration now says UTF-16, and one text contains ä.
    std::string t = replaced(kMinimal, "encoding=\"utf-8\"", "encoding=\"UTF-16\"");
    t = replaced(t, "Value=\"Module one\"", "Value=\"Ger\xC3\xA4t\"");
    std::string bytes = "\xFF\xFE";
    for (size_t i = 0; i < t.size();) {
        auto b = static_cast<unsigned char>(t[i]);
        // Converts one- and two-byte UTF-8 sequences to UTF-16 code units, which covers these
        // texts. For ä, bytes C3 A4 give ((0x03) << 6) | 0x24 = 0xE4.
        char16_t u = b < 0x80 ? b : static_cast<char16_t>(((b & 0x1F) << 6) | (static_cast<unsigned char>(t[i + 1]) & 0x3F));
        i += b < 0x80 ? 1 : 2;
        // The low byte comes first, matching the little-endian byte-order mark FF FE at the start.
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    zvtest::TempDir dir;
    TGSDML g;
    ASSERT_TRUE(gsdtest::decode_bytes(g, dir, bytes)) << g.Decode_Failure;
    EXPECT_EQ(g.GetString_ExternalTextList("T_M1"), "Ger\xC3\xA4t");
}

TEST(Decode, ChildrenAreFoundByLocalNameInTheParentsNamespace) {
    zvtest::TempDir dir;
    const std::string ns = "http://www.profibus.com/GSDML/2003/11/DeviceProfile";
    // A prefix bound to the same namespace is found ...
    std::string same = replaced(kMinimal, "<ISO15745Profile xmlns=\"" + ns + "\">",
                                "<ISO15745Profile xmlns=\"" + ns + "\" xmlns:g=\"" + ns + "\">");
    same = replaced(replaced(same, "<ProfileHeader>", "<g:ProfileHeader>"), "</ProfileHeader>", "</g:ProfileHeader>");
    TGSDML g1;
    EXPECT_TRUE(gsdtest::decode_bytes(g1, dir, same)) << g1.Decode_Failure;
    // ... one bound to another namespace is not.
    std::string other = replaced(kMinimal, "<ProfileBody>", "<o:ProfileBody xmlns:o=\"urn:other\">");
    other = replaced(other, "</ProfileBody>", "</o:ProfileBody>");
    TGSDML g2;
    // A prefix bound to another namespace hides ProfileBody, so the file fails to decode.
    EXPECT_FALSE(gsdtest::decode_bytes(g2, dir, other));
    // An unprefixed child that declares another default namespace is not either.
    std::string redeclared = replaced(kMinimal, "<DeviceFunction>", "<DeviceFunction xmlns=\"urn:other\">");
    TGSDML g3;
    // Redeclaring the default namespace moves DeviceFunction into another namespace. The failure
    // text must name that element.
    EXPECT_FALSE(gsdtest::decode_bytes(g3, dir, redeclared));
    EXPECT_NE(g3.Decode_Failure.find("DeviceFunction"), std::string::npos) << g3.Decode_Failure;
}

TEST(Decode, DemoLatin1FileWithCrLf) {
    TGSDML g;
    const auto demo = std::filesystem::path(ZV_SOURCE_DIR) / "demo" / "PROFINET_Catalog";
    // The demo file is Latin-1 with CR LF line ends; it must decode from its real location.
    ASSERT_TRUE(decode_gsdml_file(g, demo / "GSDML-V2.34-Kestrel-KD4-20240915.xml")) << g.Decode_Failure;
    // ± must arrive as its UTF-8 bytes C2 B1.
    EXPECT_EQ(g.GetString_ExternalTextList("T_DAP_Info"), "Servo drive with one port; speed control, 0...100 % torque \xC2\xB1 5 %");
    const auto& de = g.ProfileBody.ApplicationProcess.ExternalTextList->LanguageList.at(0);
    bool found = false;
    // The first language list must hold this text in UTF-8, so texts of other languages are
    // decoded the same way.
    for (const TTextItem& t : de.TextList) found |= t.FValue == "Rampe abw\xC3\xA4rts";
    EXPECT_TRUE(found);
}
