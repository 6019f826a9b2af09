/*
 * Builds one device description as a single in-memory string, in document order: header and
 * identity, four access points that each list every module, the module list, 40 shared value
 * lists, channel diagnostics, five categories and finally the external text list. That text list
 * is written once per language, so it makes up most of the size when `modules` is large. The file
 * number picks the vendor (`file_no % 40`), the family and the IDs, so distinct numbers give
 * distinct but repeatable files. A latin1 file is built in UTF-8 and converted once at the very
 * end, after its prolog has already declared ISO-8859-1.
 */
#pragma once
// The generated device descriptions the benchmarks share: many modules,
// parameter records, value lists and eight languages, as a real catalog's.
#include <string>

#include "text/encoding.h"

namespace benchgen {

// Seven codes, one per `<Language>` section written at 449; with the primary language this makes
// the eight text sections of each file.
inline const char* kLanguages[] = {"de", "fr", "it", "es", "pt", "sv", "nl"};

// Joins two of the twelve words around the id, both picked by index modulo 12, so each language
// gets other words for the same id. For example, lang 0 and id 5 give words[5], then " 5 - ", then
// words[35 % 12 = 11], which is "värde 5 - Größe". Several words hold non-ASCII letters, so the
// latin1 conversion changes real bytes.
inline std::string text_value(int lang, int id) {
    static const char* words[] = {"Eingang", "sortie", "Überwachung", "parámetro", "função", "värde", "uitgang",
                                  "channel", "Störung", "délai", "modalità", "Größe"};
    std::string v = words[(id + lang) % 12];
    v += " ";
    v += std::to_string(id);
    v += " - ";
    v += words[(id * 7 + lang) % 12];
    return v;
}

// One device description with `modules` modules; `latin1` writes it in ISO-8859-1.
inline std::string make_gsdml(int file_no, int modules, bool latin1) {
    std::string s;
    // A guess of the final size, so the many appends do not keep reallocating; a larger result
    // simply grows past it. For example, 16 modules reserve 164,000 bytes.
    s.reserve(static_cast<size_t>(modules) * 9000 + 20000);
    // The prolog must name the encoding of the bytes returned at 454; the latin1 variant also ends
    // this line with CR LF.
    s += latin1 ? "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n" : "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    s += "<ISO15745Profile xmlns=\"http://www.profibus.com/GSDML/2003/11/DeviceProfile\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
    s += "  <ProfileHeader><ProfileIdentification>PROFINET Device Profile</ProfileIdentification>"
         "<ProfileRevision>1.00</ProfileRevision><ProfileName>Device Profile for PROFINET Devices</ProfileName>"
         "<ProfileSource>PROFIBUS Nutzerorganisation e. V. (PNO)</ProfileSource><ProfileClassID>Device</ProfileClassID>"
         "<ISO15745Reference><ISO15745Part>4</ISO15745Part><ISO15745Edition>1</ISO15745Edition>"
         "<ProfileTechnology>GSDML</ProfileTechnology></ISO15745Reference></ProfileHeader>\n";
    // The IDs are decimal digits after "0x". For example, file 57 gets VendorID "0x117", DeviceID
    // "0x57" and the vendor name "Vendor 17".
    s += "  <ProfileBody>\n    <DeviceIdentity VendorID=\"0x" + std::to_string(100 + file_no % 40) + "\" DeviceID=\"0x" +
         std::to_string(file_no) + "\"><InfoText TextId=\"T_Info\"/><VendorName Value=\"Vendor " +
         std::to_string(file_no % 40) + "\"/></DeviceIdentity>\n";
    s += "    <DeviceFunction><Family MainFamily=\"" + std::string(file_no % 3 ? "I/O" : "Drives") +
         "\" ProductFamily=\"Family " + std::to_string(file_no % 7) + "\"/></DeviceFunction>\n";
    s += "    <ApplicationProcess>\n      <DeviceAccessPointList>\n";
    int texts = 0;
    // Four access points, DAP0 to DAP3, each with its own UseableModules list naming every module,
    // so that part grows as 4 × modules lines.
    for (int d = 0; d < 4; ++d) {
        std::string id = std::to_string(d);
        s += "        <DeviceAccessPointItem ID=\"DAP" + id +
             "\" PNIO_Version=\"V2.35\" PhysicalSlots=\"0..64\" ModuleIdentNumber=\"0x0000010" + id +
             "\" MinDeviceInterval=\"32\" DNS_CompatibleName=\"dev-" + id +
             "\" FixedInSlots=\"0\" ObjectUUID_LocalIndex=\"1\" MultipleWriteSupported=\"true\" "
             "CheckDeviceID_Allowed=\"true\" LLDP_NoD_Supported=\"true\" ResetToFactoryModes=\"1..2\">\n";
        // Access points alternate between CAT0 and CAT1; all five categories CAT0 to CAT4 are
        // defined at 432.
        s += "          <ModuleInfo CategoryRef=\"CAT" + std::to_string(d % 2) + "\"><Name TextId=\"T_DAP" + id +
             "\"/><InfoText TextId=\"T_DAPI" + id + "\"/><OrderNumber Value=\"ORD-" + id + "\"/></ModuleInfo>\n";
        s += "          <CertificationInfo ConformanceClass=\"B\" ApplicationClass=\"\" NetloadClass=\"III\"/>\n";
        s += "          <SubslotList><SubslotItem SubslotNumber=\"32768\" TextId=\"T_IF\"/><SubslotItem "
             "SubslotNumber=\"32769\" TextId=\"T_P1\"/><SubslotItem SubslotNumber=\"32770\" TextId=\"T_P2\"/></SubslotList>\n";
        s += "          <IOConfigData MaxInputLength=\"1440\" MaxOutputLength=\"1440\"/>\n          <UseableModules>\n";
        for (int m = 0; m < modules; ++m)
            s += "            <ModuleItemRef ModuleItemTarget=\"M" + std::to_string(m) + "\" AllowedInSlots=\"1..64\"/>\n";
        s += "          </UseableModules>\n";
        s += "          <VirtualSubmoduleList><VirtualSubmoduleItem ID=\"VS" + id +
             "\" SubmoduleIdentNumber=\"0x1\"><IOData/><ModuleInfo><Name TextId=\"T_DAP" + id +
             "\"/><InfoText TextId=\"T_DAPI" + id + "\"/></ModuleInfo></VirtualSubmoduleItem></VirtualSubmoduleList>\n";
        s += "          <SystemDefinedSubmoduleList><InterfaceSubmoduleItem ID=\"IF\" SubmoduleIdentNumber=\"0x8000\" "
             "SubslotNumber=\"32768\" TextId=\"T_IF\" SupportedRT_Classes=\"RT_CLASS_1\"><ApplicationRelations "
             "StartupMode=\"Advanced\"><TimingProperties SendClock=\"8 16 32 64 128\" ReductionRatio=\"1 2 4 8 16 32 "
             "64 128 256 512\"/></ApplicationRelations></InterfaceSubmoduleItem>";
        for (int p = 1; p <= 2; ++p)
            s += "<PortSubmoduleItem ID=\"P" + std::to_string(p) + "\" SubmoduleIdentNumber=\"0x800" + std::to_string(p) +
                 "\" SubslotNumber=\"3276" + std::to_string(8 + p) + "\" TextId=\"T_P" + std::to_string(p) +
                 "\" MaxPortRxDelay=\"350\" MaxPortTxDelay=\"160\"><MAUTypeList><MAUTypeItem Value=\"16\"/>"
                 "</MAUTypeList></PortSubmoduleItem>";
        s += "</SystemDefinedSubmoduleList>\n        </DeviceAccessPointItem>\n";
    }
    s += "      </DeviceAccessPointList>\n      <ModuleList>\n";
    // Each module M<m> has one submodule with four 16-bit inputs and one 32-bit output, and two
    // 8-byte parameter records with indexes 128 and 129.
    for (int m = 0; m < modules; ++m) {
        std::string id = std::to_string(m);
        s += "        <ModuleItem ID=\"M" + id + "\" ModuleIdentNumber=\"0x" + std::to_string(1000 + m) + "\">\n";
        s += "          <ModuleInfo CategoryRef=\"CAT" + std::to_string(m % 5) + "\"><Name TextId=\"T_M" + id +
             "\"/><InfoText TextId=\"T_MI" + id + "\"/><OrderNumber Value=\"ORD-M" + id + "\"/></ModuleInfo>\n";
        s += "          <VirtualSubmoduleList><VirtualSubmoduleItem ID=\"S" + id + "\" SubmoduleIdentNumber=\"0x" +
             std::to_string(2000 + m) + "\" MayIssueProcessAlarm=\"true\">\n";
        s += "            <IOData><Input Consistency=\"Item consistency\">";
        for (int k = 0; k < 4; ++k) s += "<DataItem DataType=\"Unsigned16\" TextId=\"T_D" + id + "\"/>";
        s += "</Input><Output Consistency=\"Item consistency\"><DataItem DataType=\"Unsigned32\" TextId=\"T_D" + id +
             "\"/></Output></IOData>\n            <RecordDataList>\n";
        for (int r = 0; r < 2; ++r) {
            s += "              <ParameterRecordDataItem Index=\"" + std::to_string(128 + r) +
                 "\" Length=\"8\"><Name TextId=\"T_R" + id + "\"/><Const ByteOffset=\"0\" "
                 "Data=\"0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08\"/>\n";
            // Six 4-bit fields at byte offsets 0 to 5 of the 8-byte record. Each field points at
            // value list V((m + f) % 40); for example, module 38 refers to V38, V39, V0, V1, V2
            // and V3, so every target exists among the 40 lists at 421.
            for (int f = 0; f < 6; ++f)
                s += "                <Ref ValueItemTarget=\"V" + std::to_string((m + f) % 40) + "\" ByteOffset=\"" +
                     std::to_string(f) + "\" BitOffset=\"0\" BitLength=\"4\" DataType=\"BitArea\" DefaultValue=\"1\" "
                     "AllowedValues=\"0..15\" TextId=\"T_F" + id + "\" Changeable=\"true\" Visible=\"true\"/>\n";
            s += "              </ParameterRecordDataItem>\n";
        }
        s += "            </RecordDataList>\n          </VirtualSubmoduleItem></VirtualSubmoduleList>\n        </ModuleItem>\n";
    }
    s += "      </ModuleList>\n      <ValueList>\n";
    for (int v = 0; v < 40; ++v) {
        s += "        <ValueItem ID=\"V" + std::to_string(v) + "\"><Help TextId=\"T_V\"/><Assignments>";
        // Sixteen assignments with contents 0 to 15, one for each value that AllowedValues "0..15"
        // permits.
        for (int a = 0; a < 16; ++a)
            s += "<Assign Content=\"" + std::to_string(a) + "\" TextId=\"T_A" + std::to_string(a) + "\"/>";
        s += "</Assignments></ValueItem>\n";
    }
    s += "      </ValueList>\n      <ChannelDiagList>\n";
    // Error types 1 to 29, which makes 29 items.
    for (int e = 1; e < 30; ++e)
        s += "        <ChannelDiagItem ErrorType=\"" + std::to_string(e) + "\"><Name TextId=\"T_E" +
             std::to_string(e) + "\"/><Help TextId=\"T_EH" + std::to_string(e) + "\"/></ChannelDiagItem>\n";
    s += "      </ChannelDiagList>\n      <CategoryList>";
    for (int c = 0; c < 5; ++c)
        s += "<CategoryItem ID=\"CAT" + std::to_string(c) + "\" TextId=\"T_C" + std::to_string(c) + "\"/>";
    s += "</CategoryList>\n      <ExternalTextList>\n";
    // Every module has six texts; the rest are a fixed set.
    texts = modules * 6 + 100;
    // Appends one language's texts: the first modules × 6 ids follow the kinds by `t % 6` for
    // module `t / 6`, and the last 100 are T_A0 to T_A99. For example, t = 13 gives "T_MI2"; with
    // 16 modules there are 196 texts, and t = 96 gives "T_A0".
    auto section = [&](int lang) {
        for (int t = 0; t < texts; ++t) {
            int m = t / 6;
            static const char* kinds[] = {"T_M", "T_MI", "T_D", "T_R", "T_F", "T_X"};
            std::string id = t < modules * 6 ? kinds[t % 6] + std::to_string(m) : "T_A" + std::to_string(t - modules * 6);
            s += "          <Text TextId=\"" + id + "\" Value=\"" + text_value(lang, t) + "\"/>\n";
        }
    };
    s += "        <PrimaryLanguage>\n";
    section(0);
    s += "        </PrimaryLanguage>\n";
    // `l + 1` as the text language keeps each of these sections' values apart from the primary
    // one, which uses 0.
    for (int l = 0; l < 7; ++l) {
        s += "        <Language xml:lang=\"" + std::string(kLanguages[l]) + "\">\n";
        section(l + 1);
        s += "        </Language>\n";
    }
    s += "      </ExternalTextList>\n    </ApplicationProcess>\n  </ProfileBody>\n</ISO15745Profile>\n";
    // The conversion runs on the whole finished text, so every non-ASCII letter written above is
    // converted.
    return latin1 ? zv::utf8_to_cp1252(s) : s;
}

}  // namespace benchgen
