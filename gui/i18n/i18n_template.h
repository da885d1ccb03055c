#ifndef gui_i18n_i18n_template_h_included
#define gui_i18n_i18n_template_h_included

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "plib/pstring.h"

class I18nTemplateProcessor;
class PStringEncoding;

// The sections of a parsed template: an unnamed top section and named sections in name order,
// each a list of literal texts and variable names. Expansion appends the literal text through the
// output encoding and has a processor resolve the variables.
class I18nTemplate
{
public:
    struct Item
    {
        PString text; // literal text, or the variable's name
        bool isVariable = false;
    };
    using Items = std::vector<Item>;
    // Names compare bytewise, as strcmp orders them.
    using Sections = std::map<std::string, Items>;

    // Literal text goes through encoding; null appends its bytes unchanged. The encoding is not
    // owned and must outlive the template.
    explicit I18nTemplate(const PStringEncoding* encoding_ = nullptr) : encoding(encoding_) {}
    virtual ~I18nTemplate() = default;

    void clear();
    // Reads a template text with the tags O "MAGIC." name C, O "/MAGIC." name C and O "SPELL." name
    // C (O and C the caller's delimiters) into sections (flat false: text outside sections is
    // dropped) or into the top section (flat true), replacing what the template held. A malformed
    // text is a PAssert (source gui/i18n_template); a tag without its C ends the reading.
    void parse(const char* text, int64_t length, bool flat, char open, char close);
    void parse(const PString& text, bool flat, char open, char close);
    // Adds a copy of the section unless the name (the first length bytes, up to a NUL) is
    // present; the position of the section of that name and whether it was added.
    std::pair<Sections::iterator, bool> addSection(const char* name, size_t length, const Items& items);
    std::pair<Sections::iterator, bool> addSectionCopy(const char* name, const Items& items);

    // Moves in every section of other that this template lacks; with replace also those it has,
    // other getting this template's. Other's top section comes when it is not empty and this one
    // is empty or replace is set.
    void merge(I18nTemplate& other, bool replace);

    // A null processor drops the variables.
    void expandItems(I18nTemplateProcessor* processor, PString& out, const Items& items) const;
    // A null or empty name is the top section; false, with out untouched, for an unknown name.
    bool expandSection(I18nTemplateProcessor* processor, PString& out, const char* name) const;
    // Every named section in name order, then the top section.
    void expandAll(I18nTemplateProcessor* processor, PString& out) const;

    // Formats the message reference "key[:arg;arg;...]" for the current locale into out. An
    // argument "!key" is that message's text, "%name" the processor's value of the variable
    // (resolved raw), anything else itself; at most five arguments count. False, with out
    // untouched, for an unknown key; else attribute gets the message's attribute number.
    static bool formatMessageRef(I18nTemplateProcessor* processor, PString& out, const char* reference,
                                 int32_t& attribute);

    const Sections& sections() const { return named; }
    Items& topSection() { return top; }
    const Items& topSection() const { return top; }

private:
    Sections named;
    Items top;
    const PStringEncoding* encoding;
};

#endif
