#ifndef gui_platformqueries_h_included
#define gui_platformqueries_h_included

#include <cstdint>

#include "plib/pstring.h"

// The module's platform queries. The wire values stay those of the desktop client the servers
// know (platform 2, client kind 1): peers filter on them.
int32_t getPlatformKind();
// A feature-list entry stays only when its platform field equals this.
int32_t getFeaturePlatformId();
// A feature-list entry stays only when its client field equals this.
int32_t getClientKind();
int32_t getInstanceCode();
// The platform name the client targeting rules match.
const char* getWebClientName();
// The machine identifier (the hashed machine identity); empty when the machine has none.
PString getMachineId();
// The number of active displays (at most 4 listed), then each as "<width>x<height>@<depth>",
// separated by ","; "0" without a display.
PString getDisplayList();
// The active displays (at most 6 asked for); 1 when there is none or the query fails.
int32_t getActiveDisplayCount();
// "Linux - <kernel release> - <machine>".
PString getOsDescription();
// The operating system's name and version numbers.
struct OsVersion
{
    const char* name; // "macOS" on a Mac; "Linux" here
    int32_t major;
    int32_t minor;
    int32_t patch;
};
// On Linux the kernel release's first three numbers (0 where missing).
OsVersion getOsVersion();
// A new random UUID in lower-case text form.
PString generateUuid();
// The colour of a system colour name (ignoring case) as 0xRRGGBB; false for an unknown name.
bool getSystemColor(const char* name, uint32_t& color);

#endif
