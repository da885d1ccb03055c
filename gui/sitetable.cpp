#include "gui/sitetable.h"

#include "gui/sitetablesettings.h"

namespace
{
constexpr size_t internationalRow = 1;
constexpr const char* downloadKeyPrefix = "client_download_";

// The row of the site flag; -1 for none.
int32_t rowOfSiteFlag(int32_t siteFlag)
{
    for (size_t i = 0; i < siteTableRowCount; ++i)
        if (siteTable[i].siteFlag == static_cast<uint32_t>(siteFlag))
            return static_cast<int32_t>(i);
    return -1;
}

const char* rowText(int32_t siteFlag, SiteTableSettings::Column column)
{
    const int32_t row = rowOfSiteFlag(siteFlag);
    return SiteTableSettings::rowValue(row < 0 ? 0 : static_cast<size_t>(row), column);
}
}

CliMsgId siteBrandTextByFlag(int32_t)
{
    return CliMsgId(SiteTableSettings::get("brandtextkey"));
}

const char* siteNameByFlag(int32_t siteFlag)
{
    return rowText(siteFlag, SiteTableSettings::siteName);
}

const char* siteDomainByFlag(int32_t siteFlag)
{
    return rowText(siteFlag, SiteTableSettings::siteDomain);
}

PString siteDownloadKeyByFlag(int32_t siteFlag)
{
    const int32_t row = rowOfSiteFlag(siteFlag);
    PString key;
    if (row >= 0)
        key.assign(downloadKeyPrefix).append(SiteTableSettings::rowValue(static_cast<size_t>(row), SiteTableSettings::siteDownload));
    return key;
}

uint32_t licenceFlagBySiteFlag(int32_t siteFlag)
{
    const int32_t row = rowOfSiteFlag(siteFlag);
    return row < 0 ? 0 : siteTable[row].licenceFlag;
}

int32_t siteRowByLicenceFlag(uint32_t licenceFlag)
{
    if (licenceFlag == 0)
        return internationalRow;
    for (size_t i = 0; i < siteTableRowCount; ++i)
        if (siteTable[i].licenceFlag == licenceFlag)
            return static_cast<int32_t>(i);
    return -1;
}

const char* siteNameOfRow(size_t row)
{
    return SiteTableSettings::rowValue(row, SiteTableSettings::siteName);
}

const char* editionSiteName()
{
    return SiteTableSettings::get("editionsitename");
}
