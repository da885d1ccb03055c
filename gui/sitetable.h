#ifndef gui_sitetable_h_included
#define gui_sitetable_h_included

#include <cstddef>
#include <cstdint>

#include "plib/climsgid.h"
#include "plib/pstring.h"

// One regulated site: its bit in licence flags (0 for the international and the separate-market
// rows) and its bit in site flags (unique). Its texts are settings (SiteTableSettings).
struct SiteTableRow
{
    uint32_t licenceFlag;
    uint32_t siteFlag;
};

// The regulated sites in their order; row 5 is the site of this edition.
inline constexpr SiteTableRow siteTable[] = {
    {0, 0x2},           {0, 0x1},          {0x8, 0x10},       {0x10, 0x20},     {0x20, 0x40},
    {0x40, 0x200},      {0x80, 0x400},     {0x100, 0x800},    {0x200, 0x1000},  {0x800, 0x4000},
    {0x1000, 0x8000},   {0x2000, 0x10000}, {0x4000, 0x20000}, {0x20000, 0x100000}, {0x10000, 0x80000},
    {0x40000, 0x200000}, {0, 0x400000},    {0, 0x800000},     {0x80000, 0x1000000},
};
inline constexpr size_t siteTableRowCount = sizeof(siteTable) / sizeof(siteTable[0]);

// Look-ups by site flag; the row whose site flag equals it.
// The brand's text id (the same for every row, and for a flag in no row).
CliMsgId siteBrandTextByFlag(int32_t siteFlag);
// The row's site name; row 0's for a flag in no row.
const char* siteNameByFlag(int32_t siteFlag);
// The row's domain; row 0's for a flag in no row.
const char* siteDomainByFlag(int32_t siteFlag);
// "client_download_" and the row's code; empty for a flag in no row.
PString siteDownloadKeyByFlag(int32_t siteFlag);
// The row's licence flag; 0 for a flag in no row.
uint32_t licenceFlagBySiteFlag(int32_t siteFlag);
// The row of a licence flag: 0 names the international row (1); -1 for a flag in no row.
int32_t siteRowByLicenceFlag(uint32_t licenceFlag);
// The row's site name (row 0..18).
const char* siteNameOfRow(size_t row);
// The site name (domain) of the regulated site this edition is built for.
const char* editionSiteName();

#endif
