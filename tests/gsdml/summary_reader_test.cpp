// The catalog reads its summaries straight from the files, without the whole
// model. Whatever it reads must be what the model gives, and it must refuse
// the files the decoder refuses along the way.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gsdml/catalog_loader.h"
#include "gsdml/catalog_summary.h"
#include "gsdml_test_support.h"
#include "text/error.h"

using namespace zv;
namespace fs = std::filesystem;

namespace {

// Field by field, so that a difference names the field.
void expect_same(const TGSDML_Summary& got, const TGSDML_Summary& want) {
    // Each field gets its own EXPECT, so one call reports every field that differs rather than
    // stopping at the first.
    EXPECT_EQ(got.FGSDML_FileName, want.FGSDML_FileName);
    EXPECT_EQ(got.FGSDML_Path, want.FGSDML_Path);
    EXPECT_EQ(got.FVendorName, want.FVendorName);
    EXPECT_EQ(got.FVendorID, want.FVendorID);
    EXPECT_EQ(got.FDeviceID, want.FDeviceID);
    EXPECT_EQ(got.FMainFamily, want.FMainFamily);
    EXPECT_EQ(got.FProductFamily, want.FProductFamily);
    EXPECT_EQ(got.Languages, want.Languages);
    // ASSERT rather than EXPECT: with unequal counts the loop below would index past the end of
    // the shorter list, so the function returns here instead.
    ASSERT_EQ(got.AccessPoints.size(), want.AccessPoints.size());
    for (size_t i = 0; i < got.AccessPoints.size(); ++i) {
        const TCat_AccessPoint &g = got.AccessPoints[i], &w = want.AccessPoints[i];
        // Access points are matched by position, so their order must agree as well as their
        // content; the trace labels any failure below with the expected point's ID.
        SCOPED_TRACE("access point " + w.FID);
        EXPECT_EQ(g.FID, w.FID);
        EXPECT_EQ(g.FModuleIdentNumber, w.FModuleIdentNumber);
        EXPECT_EQ(g.FPhysicalSlots, w.FPhysicalSlots);
        EXPECT_EQ(g.FMinDeviceInterval, w.FMinDeviceInterval);
        EXPECT_EQ(g.FName, w.FName);
        EXPECT_EQ(g.FInfoText, w.FInfoText);
        EXPECT_EQ(g.FCategoryRef, w.FCategoryRef);
        EXPECT_EQ(g.FSubCategory1Ref, w.FSubCategory1Ref);
        EXPECT_EQ(g.FVendorName, w.FVendorName);
        EXPECT_EQ(g.FOrderNumber, w.FOrderNumber);
        EXPECT_EQ(g.FCategoryTextId, w.FCategoryTextId);
        EXPECT_EQ(g.FSubCategory1TextId, w.FSubCategory1TextId);
        EXPECT_EQ(g.UseableModules, w.UseableModules);
        // Timing is compared by its two lists separately, so a failure names which list differs.
        EXPECT_EQ(g.Timing.send_clocks, w.Timing.send_clocks);
        EXPECT_EQ(g.Timing.reductions, w.Timing.reductions);
    }
    // The same guard as for access points: texts are matched by position and must first agree in
    // number.
    ASSERT_EQ(got.Texts.size(), want.Texts.size());
    for (size_t i = 0; i < got.Texts.size(); ++i) {
        SCOPED_TRACE("text " + want.Texts[i].FTextId);
        EXPECT_EQ(got.Texts[i].FTextId, want.Texts[i].FTextId);
        EXPECT_EQ(got.Texts[i].primary, want.Texts[i].primary);
        EXPECT_EQ(got.Texts[i].others, want.Texts[i].others);
    }
    EXPECT_TRUE(got == want);  // nothing the fields above missed
}

// Every real description file the sources hold, and the device peer's own
// when its build has put it in the cache folder.
std::vector<fs::path> real_files() {
    // Paths come in three groups, appended in order: fixtures found at any depth, the demo catalog
    // folder, then the peer's cache under HOME; a file reached twice is listed twice.
    std::vector<fs::path> files;
    // Kept only when the extension is exactly ".xml" and the name starts with "GSDML" (rfind at 0
    // is a prefix test), both case-sensitive: "GSDML-x.xml" is kept, "gsdml-x.xml" and
    // "GSDML-x.XML" are not.
    for (const auto& e : fs::recursive_directory_iterator(fs::path(ZV_SOURCE_DIR) / "tests" / "fixtures"))
        if (e.is_regular_file() && e.path().extension() == ".xml" &&
            e.path().filename().string().rfind("GSDML", 0) == 0)
            files.push_back(e.path());
    for (const fs::path& f : list_catalog_files(fs::path(ZV_SOURCE_DIR) / "demo" / "PROFINET_Catalog"))
        files.push_back(f);
    // With HOME unset the cache folder is skipped rather than looked up under a relative path.
    if (const char* home = std::getenv("HOME"))
        for (const fs::path& f : list_catalog_files(fs::path(home) / ".cache" / "pnet-peer")) files.push_back(f);
    return files;
}

}  // namespace

TEST(SummaryReader, GivesWhatTheWholeModelGivesOnEveryRealFile) {
    int compared = 0;
    for (const fs::path& f : real_files()) {
        SCOPED_TRACE(f.string());
        // A fresh model for each file, so nothing decoded from one file carries into the next.
        TGSDML g;
        bool decoded = false;
        // The decoder has three outcomes: it throws Error on a file that is not well formed,
        // returns false with a reason in Decode_Failure, or returns true.
        try {
            decoded = decode_gsdml_file(g, f);
        } catch (const Error&) {
            // A file the decoder cannot parse must make the summary reader throw too; there is
            // nothing to compare afterwards.
            EXPECT_THROW({ std::string why; read_gsdml_summary(f, why); }, Error);
            continue;
        }
        std::string why;
        std::unique_ptr<TGSDML_Summary> s = read_gsdml_summary(f, why);
        // The summary reader checks less than the decoder, so it may still give a summary here;
        // only when it also refuses must its reason be the decoder's.
        if (!decoded) {
            // A file the decoder refuses for what a summary holds is refused for the same reason.
            if (!s) {
                EXPECT_EQ(why, g.Decode_Failure);
            }
            continue;
        }
        // A file the decoder took must give a summary; ASSERT ends the test at the first one that
        // does not, printing the reader's reason.
        ASSERT_TRUE(s) << why;
        // The model's own summary is the reference the direct read must equal.
        expect_same(*s, summarize(g));
        ++compared;
    }
    // Keeps the test from passing on nothing: if the fixtures were missing or every file were
    // refused, fewer than ten comparisons would run.
    EXPECT_GE(compared, 10);
}

// A small file whose every piece a summary holds can be damaged one at a time.
const char* const kSmall = R"(<?xml version="1.0" encoding="utf-8"?>
<ISO15745Profile xmlns="http://www.profibus.com/GSDML/2003/11/DeviceProfile">
  <ProfileHeader><ProfileIdentification>PROFINET Device Profile</ProfileIdentification></ProfileHeader>
  <ProfileBody>
    <DeviceIdentity VendorID="0x00AA" DeviceID="0x0001"><VendorName Value="Vendor A"/></DeviceIdentity>
    <DeviceFunction><Family MainFamily="I/O" ProductFamily="Small"/></DeviceFunction>
    <ApplicationProcess>
      <DeviceAccessPointList>
        <DeviceAccessPointItem ID="DAP1" ModuleIdentNumber="0x10" MinDeviceInterval="32">
          <ModuleInfo CategoryRef="CAT"><Name TextId="T_DAP1"/><InfoText TextId="T_INFO"/></ModuleInfo>
          <IOConfigData MaxInputLength="10" MaxOutputLength="10"/>
          <UseableModules><ModuleItemRef ModuleItemTarget="M1" AllowedInSlots="1"/></UseableModules>
          <SystemDefinedSubmoduleList>
            <InterfaceSubmoduleItem ID="IF" SubslotNumber="32768" TextId="T_IF">
              <RecordDataList><ParameterRecordDataItem Index="1" Length="4"/></RecordDataList>
              <ApplicationRelations><TimingProperties SendClock="8 16 32" ReductionRatio="1 2 4"/></ApplicationRelations>
            </InterfaceSubmoduleItem>
            <PortSubmoduleItem ID="P1" SubslotNumber="32769" TextId="T_P1">
              <RecordDataList><ParameterRecordDataItem Index="3" Length="2"/></RecordDataList>
            </PortSubmoduleItem>
          </SystemDefinedSubmoduleList>
          <VirtualSubmoduleList>
            <VirtualSubmoduleItem ID="VS0">
              <IOData/>
              <RecordDataList><ParameterRecordDataItem Index="2" Length="8"/></RecordDataList>
            </VirtualSubmoduleItem>
          </VirtualSubmoduleList>
        </DeviceAccessPointItem>
      </DeviceAccessPointList>
      <ModuleList>
        <ModuleItem ID="M1" ModuleIdentNumber="0x20">
          <ModuleInfo><Name TextId="T_M1"/><InfoText TextId="T_M1"/></ModuleInfo>
        </ModuleItem>
      </ModuleList>
      <CategoryList><CategoryItem ID="CAT" TextId="T_CAT"/></CategoryList>
      <ExternalTextList>
        <PrimaryLanguage>
          <Text TextId="T_DAP1" Value="Head &amp; tail"/>
          <Text TextId="T_CAT" Value="Heads"/>
          <Text TextId="T_DAP1" Value="the first of a TextId counts"/>
        </PrimaryLanguage>
        <Language xml:lang="de"><Text TextId="T_CAT" Value="K&#246;pfe"/><Text TextId="T_CAT" Value="zweiter"/></Language>
      </ExternalTextList>
    </ApplicationProcess>
  </ProfileBody>
</ISO15745Profile>
)";

// Each case replaces every occurrence of from with to in kSmall and states what the decoder and
// the summary reader should each make of the result: Taken, Refused (false or null, with a
// reason), or NotWellFormed (Error thrown).
TEST(SummaryReader, RefusesWhatTheDecoderRefusesOnItsWay) {
    enum Result { Taken, Refused, NotWellFormed };
    struct Case {
        const char* what;
        std::string from, to;
        Result decoder, summary;
    };
    // Deleting the end tag leaves ProfileBody open, so neither reader can parse the file.
    const std::string body_end = "</ProfileBody>";
    // Renames hit both tags of an element: "ISO15745Profile" becomes "Profile" in the start and
    // the end tag, so the file stays well formed and is refused only for its content.
    const Case cases[] = {
        {"unchanged", "", "", Taken, Taken},
        {"cut short", body_end, "", NotWellFormed, NotWellFormed},
        {"another root", "ISO15745Profile", "Profile", Refused, Refused},
        {"no ProfileHeader", "ProfileHeader>", "Header>", Refused, Refused},
        {"no ProfileBody", "ProfileBody>", "Body>", Refused, Refused},
        {"no DeviceIdentity", "DeviceIdentity", "Identity", Refused, Refused},
        {"no Family", "<Family ", "<Families ", Refused, Refused},
        {"no ApplicationProcess", "ApplicationProcess>", "Process>", Refused, Refused},
        {"no DeviceAccessPointList", "DeviceAccessPointList>", "AccessPoints>", Refused, Refused},
        {"access point without ModuleInfo", "<ModuleInfo CategoryRef=\"CAT\"><Name TextId=\"T_DAP1\"/><InfoText TextId=\"T_INFO\"/></ModuleInfo>", "", Refused, Refused},
        {"access point without a Name", "<Name TextId=\"T_DAP1\"/>", "", Refused, Refused},
        {"access point without an InfoText", "<InfoText TextId=\"T_INFO\"/>", "", Refused, Refused},
        {"access point without IOConfigData", "<IOConfigData MaxInputLength=\"10\" MaxOutputLength=\"10\"/>", "", Refused, Refused},
        {"interface record of a length no device holds", "Index=\"1\" Length=\"4\"", "Index=\"1\" Length=\"99999999\"", Refused, Refused},
        {"no ExternalTextList", "ExternalTextList>", "Texts>", Refused, Refused},
        {"no PrimaryLanguage", "PrimaryLanguage>", "Primary>", Taken, Taken},
        {"interface without timing", "<TimingProperties SendClock=\"8 16 32\" ReductionRatio=\"1 2 4\"/>", "", Taken, Taken},
        {"no CategoryList", "<CategoryList><CategoryItem ID=\"CAT\" TextId=\"T_CAT\"/></CategoryList>", "", Taken, Taken},
        // Beyond what the catalog shows: the catalog lists the file, and adding
        // its device gives the decoder's reason.
        {"module without ModuleInfo", "<ModuleInfo><Name TextId=\"T_M1\"/><InfoText TextId=\"T_M1\"/></ModuleInfo>", "", Refused, Taken},
        {"port record of a length no device holds", "Index=\"3\" Length=\"2\"", "Index=\"3\" Length=\"-2\"", Refused, Taken},
        {"access point's own record of a length no device holds", "Index=\"2\" Length=\"8\"", "Index=\"2\" Length=\"-1\"", Refused, Taken},
    };
    zvtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy per case, so one case's edits never reach the next.
        std::string bytes = kSmall;
        // An empty from would match at the same position forever; the unchanged case skips
        // replacement entirely.
        if (!c.from.empty()) {
            // Every occurrence, so that a renamed element keeps its end tag.
            ASSERT_NE(bytes.find(c.from), std::string::npos);
            // The search resumes just past the inserted text, so text the replacement put in is
            // never searched again; with "DeviceIdentity" to "Identity" found at p, the next
            // search starts at p + 8.
            for (size_t at = 0; (at = bytes.find(c.from, at)) != std::string::npos; at += c.to.size())
                bytes.replace(at, c.from.size(), c.to);
        }
        TGSDML g;
        // Both start as Refused and are overwritten by whichever outcome each reader gives.
        Result decoder = Refused, summary = Refused;
        try {
            decoder = gsdtest::decode_bytes(g, dir, bytes) ? Taken : Refused;
        } catch (const Error&) {
            decoder = NotWellFormed;
        }
        std::string why;
        std::unique_ptr<TGSDML_Summary> s;
        try {
            // The summary reader works from the bytes in memory, given a path to report.
            s = read_gsdml_summary_bytes(bytes, dir / "GSDML-test.xml", why);
            summary = s ? Taken : Refused;
        } catch (const Error&) {
            summary = NotWellFormed;
        }
        // On a mismatch the decoder's reason, and below the summary reader's, are printed.
        EXPECT_EQ(decoder, c.decoder) << g.Decode_Failure;
        EXPECT_EQ(summary, c.summary) << why;
        // Reasons are compared only when both refuse; in the last three cases the summary is taken
        // and gives no reason.
        if (decoder == Refused && summary == Refused) {
            EXPECT_EQ(why, g.Decode_Failure);
        }
        // When the decoder took the file but the summary was refused, the mismatch has already
        // been reported just above.
        if (decoder == Taken && s) {
            expect_same(*s, summarize(g));
        }
    }
}

TEST(SummaryReader, TextsComeOutAsTheDecoderMakesThemInEveryEncoding) {
    // Latin-1 declared, Latin-1 undeclared, UTF-16 with its mark: the same letters.
    std::string latin1 = gsdtest::replaced(kSmall, "encoding=\"utf-8\"", "encoding=\"ISO-8859-1\"");
    // The Latin-1 copies put single bytes for non-ASCII letters into T_DAP1's value; the
    // expectation below gives the UTF-8 text both readers must make of them.
    latin1 = gsdtest::replaced(latin1, "Head &amp; tail", "K\xF6pfe \x80");
    // The undeclared copy holds the same bytes with no encoding named, and must still give the
    // same texts.
    std::string undeclared = gsdtest::replaced(latin1, "encoding=\"ISO-8859-1\"", "");
    // UTF-16LE is built by putting a zero byte after each byte of kSmall, which is exact because
    // kSmall holds only ASCII (its ö is the character reference &#246;).
    std::string utf16 = "\xFF\xFE";
    for (char c : gsdtest::replaced(kSmall, "encoding=\"utf-8\"", "encoding=\"utf-16\"")) {
        utf16 += c;
        utf16 += '\0';
    }
    zvtest::TempDir dir;
    // Pointers, so the copies are not duplicated and the UTF-16 one can be told apart below.
    for (std::string* bytes : {&latin1, &undeclared, &utf16}) {
        TGSDML g;
        ASSERT_TRUE(gsdtest::decode_bytes(g, dir, *bytes)) << g.Decode_Failure;
        std::string why;
        std::unique_ptr<TGSDML_Summary> s = read_gsdml_summary_bytes(*bytes, dir / "GSDML-test.xml", why);
        ASSERT_TRUE(s) << why;
        expect_same(*s, summarize(g));
        // The UTF-16 copy keeps kSmall's original T_DAP1 text, so only the Latin-1 copies are
        // checked for the replaced letters.
        if (bytes != &utf16) {
            EXPECT_EQ(s->text("T_DAP1"), "K\xC3\xB6pfe \xE2\x82\xAC");
        }
        // Every copy spells the German T_CAT with &#246;; the result is the first of its two
        // entries, not "zweiter".
        EXPECT_EQ(s->text("T_CAT", "de"), "K\xC3\xB6pfe");
    }
}
