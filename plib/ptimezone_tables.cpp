#include "plib/ptimezone.h"

// The named zones' clocks. Each switch row: years, month, Sunday of the month (-1 the last, 0 the
// fixed day), wall-clock minute on the clock before the switch, new shift from the standard
// offset, new summer-time flag.
namespace
{
constexpr uint8_t summer = 1;
constexpr uint8_t standard = 0;
constexpr int8_t last = -1;
constexpr int8_t fixedDay = 0;

constexpr PTimeZoneSwitch usRule[] = {
    {2000, 2006, 4, 1, 0, 120, 60, summer},
    {2000, 2006, 10, last, 0, 120, 0, standard},
    {2007, 2029, 3, 2, 0, 120, 60, summer},
    {2007, 2029, 11, 1, 0, 120, 0, standard},
};

constexpr PTimeZoneSwitch cetRule[] = {
    {2000, 2029, 3, last, 0, 120, 60, summer},
    {2000, 2029, 10, last, 0, 180, 0, standard},
};

constexpr PTimeZoneSwitch eetRule[] = {
    {2000, 2029, 3, last, 0, 180, 60, summer},
    {2000, 2029, 10, last, 0, 240, 0, standard},
};

constexpr PTimeZoneSwitch wetRule[] = {
    {2000, 2029, 3, last, 0, 60, 60, summer},
    {2000, 2029, 10, last, 0, 120, 0, standard},
};

// Moscow kept +4:00 as its standard time from 2011 to 2014.
constexpr PTimeZoneSwitch mskRule[] = {
    {2000, 2010, 3, last, 0, 120, 60, summer},
    {2000, 2010, 10, last, 0, 180, 0, standard},
    {2011, 2011, 3, fixedDay, 27, 120, 60, standard},
    {2014, 2014, 10, fixedDay, 26, 120, 0, standard},
};

constexpr PTimeZoneSwitch wstRule[] = {
    {2006, 2006, 12, fixedDay, 3, 120, 60, summer},  {2007, 2007, 3, fixedDay, 25, 180, 0, standard},
    {2007, 2007, 10, fixedDay, 28, 120, 60, summer}, {2008, 2008, 3, fixedDay, 30, 180, 0, standard},
    {2008, 2008, 10, fixedDay, 26, 120, 60, summer}, {2009, 2009, 3, fixedDay, 29, 180, 0, standard},
};

// Eastern and central Australia share everything but the start of summer time in 2000.
constexpr PTimeZoneSwitch australiaRule[] = {
    {2008, 2029, 10, 1, 0, 120, 60, summer},     {2000, 2005, 3, last, 0, 180, 0, standard},
    {2006, 2006, 4, 1, 0, 180, 0, standard},     {2007, 2007, 3, last, 0, 180, 0, standard},
    {2008, 2029, 4, 1, 0, 180, 0, standard},
};

constexpr PTimeZoneSwitch estRule[] = {
    {2000, 2000, 8, last, 0, 120, 60, summer},
    {2001, 2007, 10, last, 0, 120, 60, summer},
};

constexpr PTimeZoneSwitch acstRule[] = {
    {2000, 2007, 10, last, 0, 120, 60, summer},
};

constexpr PTimeZoneSwitch nztRule[] = {
    {2000, 2006, 10, 1, 0, 120, 60, summer},
    {2007, 2029, 9, last, 0, 120, 60, summer},
    {2000, 2007, 3, 3, 0, 180, 0, standard},
    {2008, 2029, 4, 1, 0, 180, 0, standard},
};

constexpr PTimeZoneSwitch artRule[] = {
    {2000, 2000, 3, fixedDay, 3, 0, 0, standard},   {2007, 2007, 12, fixedDay, 30, 0, 60, summer},
    {2008, 2008, 3, fixedDay, 16, 0, 0, standard},  {2008, 2008, 10, fixedDay, 19, 0, 60, summer},
    {2009, 2009, 3, fixedDay, 15, 0, 0, standard},
};

constexpr PTimeZoneSwitch brtRule[] = {
    // Summer time ends: the third Sunday of February, the last one in carnival years.
    {2000, 2000, 2, last, 0, 0, 0, standard},
    {2001, 2006, 2, 3, 0, 0, 0, standard},
    {2007, 2007, 2, last, 0, 0, 0, standard},
    {2008, 2011, 2, 3, 0, 0, 0, standard},
    {2012, 2012, 2, last, 0, 0, 0, standard},
    {2013, 2014, 2, 3, 0, 0, 0, standard},
    {2015, 2015, 2, last, 0, 0, 0, standard},
    {2016, 2022, 2, 3, 0, 0, 0, standard},
    {2023, 2023, 2, last, 0, 0, 0, standard},
    {2024, 2025, 2, 3, 0, 0, 0, standard},
    {2026, 2026, 2, last, 0, 0, 0, standard},
    {2027, 2029, 2, 3, 0, 0, 0, standard},
    // Summer time begins.
    {2000, 2001, 10, 2, 0, 0, 60, summer},
    {2002, 2002, 11, 1, 0, 0, 60, summer},
    {2003, 2003, 10, 3, 0, 0, 60, summer},
    {2004, 2004, 11, fixedDay, 2, 0, 60, summer},
    {2005, 2005, 10, 3, 0, 0, 60, summer},
    {2006, 2006, 11, 1, 0, 0, 60, summer},
    {2007, 2007, 10, 2, 0, 0, 60, summer},
    {2008, 2029, 10, 3, 0, 0, 60, summer},
};

// Newfoundland switched at 00:01 until the end of summer 2011, whose span is split at 1 November.
constexpr PTimeZoneSwitch ntRule[] = {
    {2000, 2006, 4, 1, 0, 1, 60, summer},
    {2000, 2006, 10, last, 0, 1, 0, standard},
    {2007, 2011, 3, 2, 0, 1, 60, summer},
    {2007, 2010, 11, 1, 0, 1, 0, standard},
    {2011, 2011, 11, fixedDay, 1, 0, 60, summer},
    {2011, 2029, 11, 1, 0, 120, 0, standard},
    {2012, 2029, 3, 2, 0, 120, 60, summer},
};
} // namespace

constinit const PTimeZoneNamed PTimeZone::namedZones[namedCount] = {
    {"UTC", 0, 0, standard, {}, {}},
    {"ET", -300, 0, standard, usRule, {}},
    {"CET", 60, 0, standard, cetRule, {}},
    {"CST", -360, 0, standard, {}, {}},
    {"PT", -480, 0, standard, usRule, {}},
    {"MT", -420, 0, standard, usRule, {}},
    {"CT", -360, 0, standard, usRule, {}},
    {"AT", -240, 0, standard, usRule, {}},
    {"BRT", -180, 60, summer, brtRule, {}},
    {"EET", 120, 0, standard, eetRule, {}},
    {"WET", 0, 0, standard, wetRule, {}},
    {"MSK", 180, 0, standard, mskRule, {}},
    {"WST", 480, 0, standard, wstRule, {}},
    {"EST", 600, 60, summer, estRule, australiaRule},
    {"NZT", 720, 60, summer, nztRule, {}},
    {"CCT", 480, 0, standard, {}, {}},
    {"JST", 540, 0, standard, {}, {}},
    {"ACST", 570, 60, summer, acstRule, australiaRule},
    {"ART", -180, 0, summer, artRule, {}}, // the first span is marked as summer time
    {"AKT", -540, 0, standard, usRule, {}},
    {"HST", -600, 0, standard, {}, {}},
    {"NT", -210, 0, standard, ntRule, {}},
    {"IST", 330, 0, standard, {}, {}},
};
