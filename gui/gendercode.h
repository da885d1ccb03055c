#ifndef gui_gendercode_h_included
#define gui_gendercode_h_included

class PString;

// Gender codes of account records: "M" and "F", letter case ignored.
bool isGenderMale(const char* code);
bool isGenderFemale(const char* code);
bool isKnownGender(const char* code);
// out := the current locale's text of "M" or "F"; any other code leaves out as it is.
void genderText(PString& out, const char* code);

#endif
