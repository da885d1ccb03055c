#ifndef gui_localescript_h_included
#define gui_localescript_h_included

// Whether the current locale is written in Latin script: false for Russian, Japanese, both
// Chinese, Bulgarian, Ukrainian and Greek (the engine views then keep their regular font).
bool isLatinScriptLocale();

#endif
