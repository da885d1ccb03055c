#include "gui/sitetable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "gui/sitetablesettings.h"

namespace
{
class SiteTableTest : public testing::Test
{
protected:
    void TearDown() override { SiteTableSettings::reset(); }
};

TEST_F(SiteTableTest, RowsStandInTheirOrderWithUniqueSiteFlags)
{
    const uint32_t siteFlags[] = {0x2,    0x1,    0x10,    0x20,    0x40,     0x200,    0x400,
                                  0x800,  0x1000, 0x4000,  0x8000,  0x10000,  0x20000,  0x100000,
                                  0x80000, 0x200000, 0x400000, 0x800000, 0x1000000};
    const uint32_t licenceFlags[] = {0,      0,      0x8,     0x10,    0x20,    0x40, 0x80,
                                     0x100,  0x200,  0x800,   0x1000,  0x2000,  0x4000, 0x20000,
                                     0x10000, 0x40000, 0,     0,       0x80000};
    ASSERT_EQ(siteTableRowCount, 19u);
    std::set<uint32_t> seen;
    for (size_t i = 0; i < siteTableRowCount; ++i) {
        EXPECT_EQ(siteTable[i].siteFlag, siteFlags[i]) << i;
        EXPECT_EQ(siteTable[i].licenceFlag, licenceFlags[i]) << i;
        EXPECT_TRUE(seen.insert(siteTable[i].siteFlag).second) << i;
    }
}

TEST_F(SiteTableTest, LookUpsBySiteFlagAnswerTheRowOrTheirFallback)
{
    ASSERT_TRUE(SiteTableSettings::set("site0name", "Play site"));
    ASSERT_TRUE(SiteTableSettings::set("site1name", "World site"));
    ASSERT_TRUE(SiteTableSettings::set("site0domain", "play.example"));
    ASSERT_TRUE(SiteTableSettings::set("site13download", "m13"));
    EXPECT_STREQ(siteNameByFlag(0x2), "Play site");
    EXPECT_STREQ(siteNameByFlag(0x1), "World site");
    EXPECT_STREQ(siteDownloadKeyByFlag(0x100000).c_str(), "client_download_m13");
    EXPECT_EQ(licenceFlagBySiteFlag(0x100000), 0x20000u);
    EXPECT_EQ(licenceFlagBySiteFlag(0x80000), 0x10000u);
    EXPECT_EQ(licenceFlagBySiteFlag(0x400000), 0u);
    for (int32_t flag : {0x4, 0x8, 0x80, 0x100, 0x2000, 0x40000, 0, -1}) {
        EXPECT_STREQ(siteNameByFlag(flag), "Play site") << flag;
        EXPECT_STREQ(siteDomainByFlag(flag), "play.example") << flag;
        EXPECT_TRUE(siteDownloadKeyByFlag(flag).isEmpty()) << flag;
        EXPECT_EQ(licenceFlagBySiteFlag(flag), 0u) << flag;
    }
}

TEST_F(SiteTableTest, BrandTextIsTheSameKeyForEveryFlag)
{
    const CliMsgId brand("TXTCLI_Kestrune");
    EXPECT_NE(brand, CliMsgId());
    EXPECT_EQ(siteBrandTextByFlag(0x200), brand);
    EXPECT_EQ(siteBrandTextByFlag(0x4), brand);
}

TEST_F(SiteTableTest, LicenceFlagZeroNamesTheInternationalRowAndOthersTheirOwn)
{
    EXPECT_EQ(siteRowByLicenceFlag(0), 1);
    EXPECT_EQ(siteRowByLicenceFlag(0x40), 5);
    EXPECT_EQ(siteRowByLicenceFlag(0x10000), 14);
    EXPECT_EQ(siteRowByLicenceFlag(0x80000), 18);
    EXPECT_EQ(siteRowByLicenceFlag(0x400), -1);
    EXPECT_EQ(siteRowByLicenceFlag(0x1), -1);
}

TEST_F(SiteTableTest, TextsAreSettingsWithOneDefaultEach)
{
    std::set<std::string> names;
    for (size_t i = 0; i < SiteTableSettings::settingCount; ++i) {
        const PSettingRow& row = SiteTableSettings::settings[i];
        EXPECT_TRUE(names.insert(row.name).second) << row.name;
        EXPECT_NE(*row.defaultValue, 0) << row.name;
    }
    EXPECT_EQ(names.size(), 2u + 3u * siteTableRowCount);
    for (size_t row = 0; row < siteTableRowCount; ++row)
        EXPECT_EQ(SiteTableSettings::get(("site" + std::to_string(row) + "name").c_str()), siteNameOfRow(row));
    EXPECT_FALSE(SiteTableSettings::set("site19name", "x"));
    EXPECT_FALSE(SiteTableSettings::set("site2name", ""));
    EXPECT_TRUE(SiteTableSettings::set("EditionSiteName", "kestrune.example"));
    EXPECT_STREQ(editionSiteName(), "kestrune.example");
}
}
