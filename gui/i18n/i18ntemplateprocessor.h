#ifndef gui_i18n_i18ntemplateprocessor_h_included
#define gui_i18n_i18ntemplateprocessor_h_included

#include <cstdint>

#include "plib/pstring.h"

// Resolves the variables of a template while it is expanded.
class I18nTemplateProcessor
{
public:
    enum : uint32_t
    {
        flagRaw = 0x1, // values are appended without escaping while set
    };

    virtual ~I18nTemplateProcessor() = default;

    // Appends the value of the named variable to out (defaultValue when it has none).
    virtual void processVariable(PString& out, const char* name, const char* defaultValue) = 0;

    uint32_t flags = 0;
};

#endif
