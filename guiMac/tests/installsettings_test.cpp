#include "guiMac/installsettings.h"

#include <string>

#include <gtest/gtest.h>

#include "gui/appconnectsettings.h"
#include "gui/appstartsettings.h"
#include "gui/i18n/i18n_settings.h"
#include "gui/tablelink.h"
#include "html/tests/htmltestutil.h"
#include "plib/perror.h"
#include "protocols/inixorsettings.h"
#include "rovazuz2a/commsslkeys.h"

namespace
{
class InstallSettingsTest : public testing::Test
{
protected:
    void TearDown() override
    {
        CommSSLKeys::reset();
        AppStartSettings::reset();
        XorIniSettings::reset();
        AppConnectSettings::reset();
        TableLinkSettings::reset();
        I18nSettings::reset();
    }
    std::string file(const std::string& text) const
    {
        const std::string path = folder.path("settings.ini");
        htmltest::writeFile(path, text);
        return path;
    }
    static std::string errorOf(const std::string& path)
    {
        try {
            readInstallSettings(path.c_str());
        } catch (PError& err) {
            return err.message();
        }
        return "";
    }

    htmltest::TempFolder folder;
};

TEST_F(InstallSettingsTest, EachSectionSetsItsClassesSettings)
{
    EXPECT_EQ(errorOf(file("[CommSSLKeys]\nsignedinikey=QUJD\n[appstartsettings]\nSiteName=KestruneFR\n"
                           "[TableLinkSettings]\ntablelinksalt=abcdefgh9\n[I18nSettings]\nmsgfilexor=3C\n")),
              "");
    EXPECT_STREQ(CommSSLKeys::get("signedinikey"), "QUJD");
    EXPECT_STREQ(AppStartSettings::get("sitename"), "KestruneFR");
    EXPECT_STREQ(TableLinkSettings::get("tablelinksalt"), "abcdefgh9");
    EXPECT_STREQ(I18nSettings::get("msgfilexor"), "3C");
    EXPECT_STREQ(XorIniSettings::get("inixorkeyfirst"), XorIniSettings::settings[0].defaultValue);
}

TEST_F(InstallSettingsTest, AMissingFileSetsNothing)
{
    EXPECT_EQ(errorOf(folder.path("none.ini")), "");
    EXPECT_STREQ(AppStartSettings::get("sitename"), "KestruneBE");
}

struct RefusedRow
{
    const char* name;
    const char* text;
    const char* error;
};

const RefusedRow refusedRows[] = {
    {"UnknownSection", "[Nobody]\nkey=1\n", "settings.ini: unknown setting [Nobody] key"},
    {"UnknownSetting", "[AppStartSettings]\nsitename=A\ncolour=red\n",
     "settings.ini: unknown setting [AppStartSettings] colour"},
    {"EntryBeforeAnySection", "key=1\n", "settings.ini: unknown setting [] key"},
    {"ValueTheClassRefuses", "[XorIniSettings]\ninixorkeyfirst=two\n",
     "settings.ini: unknown setting [XorIniSettings] inixorkeyfirst"},
    {"BadLine", "[AppStartSettings]\nno equals sign\n", "EncIniFile: Error in line #2"},
};

class InstallSettingsRefused : public InstallSettingsTest, public testing::WithParamInterface<RefusedRow>
{
};

TEST_P(InstallSettingsRefused, RaisesNamingTheEntry)
{
    EXPECT_EQ(errorOf(file(GetParam().text)), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(, InstallSettingsRefused, testing::ValuesIn(refusedRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InstallSettingsClasses, EverySectionNameIsDistinct)
{
    const auto classes = installSettingsClasses();
    for (size_t i = 0; i < classes.size(); ++i)
        for (size_t j = i + 1; j < classes.size(); ++j)
            EXPECT_NE(PString::compareIgnoreCase(classes[i].section, classes[j].section), 0) << classes[i].section;
}
}
