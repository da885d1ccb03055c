#ifndef gui_regions_names_h_included
#define gui_regions_names_h_included

#include "gui/countries.h"

// The region tables of each country, by the language of their names (see gui/regions_names.cpp).
extern const NameCodeRow regionsAUEnglish[8];
extern const NameCodeRow regionsBEEnglish[11];
extern const NameCodeRow regionsBEFrench[11];
extern const NameCodeRow regionsBEDutch[11];
extern const NameCodeRow regionsBRPlain[27];
extern const NameCodeRow regionsBRPortuguese[27];
extern const NameCodeRow regionsCAEnglish[13];
extern const NameCodeRow regionsCZEnglish[14];
extern const NameCodeRow regionsCZCzech[14];
extern const NameCodeRow regionsDEEnglish[16];
extern const NameCodeRow regionsDEGerman[16];
extern const NameCodeRow regionsGREnglish[13];
extern const NameCodeRow regionsGRGreek[13];
extern const NameCodeRow regionsIEEnglish[26];
extern const NameCodeRow regionsINEnglish[36];
extern const NameCodeRow regionsITEnglish[110];
extern const NameCodeRow regionsITItalian[110];
extern const NameCodeRow regionsPTEnglish[20];
extern const NameCodeRow regionsPTPortuguese[20];
extern const NameCodeRow regionsUSEnglish[54];

#endif
