#ifndef casino_atf_atfi18npstring_h_included
#define casino_atf_atfi18npstring_h_included

#include <memory>

#include "casino/atf/i18npstring.h"
#include "protocols/atffield.h"
#include "rovazuz2a/commmsgbody.h"

class MsgBodyWithJSON;
class LocaleTable;

// The forms of a localised string as a field of generated messages.
namespace Atf
{
class BodyOrJsonParser;
class JsonComposer;
class JsonReader;
class JsonValidatingReader;

// Appends "{i18n=[{locale=L,msg=T},...]}" (pairs in stored order) and returns out's text.
const char* i18nToTraceString(const I18nPString& value, PString& out);
// Appends "<NAME><i18n><str><locale>L</locale><msg>T</msg></str>...</i18n></NAME>".
const char* i18nToXmlString(const I18nPString& value, const char* name, PString& out);
// Sets the str entries of the i18n element over the value (no reset); false, the value unchanged,
// when there is no i18n element or an entry cannot be read.
bool i18nFromXmlString(I18nPString& value, const PString& text);
// Appends {"i18n":[{"locale":L,"msg":"T"},...]}.
const char* i18nToJSONString(const I18nPString& value, PString& out);
// Sets the entries of the member i18n over the value (no reset); an absent member or entry member
// is the parse-field PError.
void i18nParseFromJSONString(I18nPString& value, const PString& text);
// False when the member is absent; an empty value or empty JSON string resets the value.
bool i18nReadJsonMember(JsonReader& reader, const char* name, I18nPString& value);
void jsonParseFieldI18n(JsonReader& reader, const char* name, I18nPString& value);
void jsonValidateFieldI18n(JsonValidatingReader& reader, const char* name, I18nPString& value);

// Binary form: count, then locale and text of each pair. The validating read walks the pairs in
// place with the reads of the parse (so the same errors), keeps nothing and reports nothing; an
// element that fails the XML read never stops the record's read.
template <>
struct FieldForms<I18nPString>
{
    static constexpr ValidateKind validateKind = ValidateKind::silent;
    static constexpr size_t wireWidth = 0;

    static void compose(CommMsgBody& body, const I18nPString& v) { v.compose(body); }
    static void parse(CommMsgParser& parser, I18nPString& v, const char*) { v.parse(parser); }
    static void trace(PString& out, const I18nPString& v) { i18nToTraceString(v, out); }
    static bool equals(const I18nPString& a, const I18nPString& b) { return a == b; }
    static void clear(I18nPString& v, const I18nPString&) { v.clear(); }
    static void validateSkip(CommMsgParser& parser)
    {
        uint32_t count;
        parser.parseUINT32(count);
        for (uint32_t i = 0; i < count; ++i)
        {
            uint32_t locale;
            const char* text;
            parser.parseUINT32(locale).parseString(text);
        }
    }

    static void composeXml(const char* name, const I18nPString& v, PString& out) { i18nToXmlString(v, name, out); }
    static bool readXml(PBlock& text, I18nPString& v);
    static void composeJson(JsonComposer& c, PString& out, const char* name, const I18nPString& v);
    static void parseJson(JsonReader& reader, const char* name, I18nPString& v) { jsonParseFieldI18n(reader, name, v); }
    static void readField(BodyOrJsonParser& reader, const char* name, I18nPString& v);
    static void validateJsonSilent(JsonValidatingReader& reader, const char* name);
};
}

// Holds a separately allocated localised string (never null) and forwards to it.
class AtfI18nPString
{
public:
    AtfI18nPString() : value(std::make_unique<I18nPString>()) {}
    AtfI18nPString(const char* text, uint32_t locale) : value(std::make_unique<I18nPString>(text, locale)) {}
    AtfI18nPString(const AtfI18nPString& other) : value(std::make_unique<I18nPString>(*other.value)) {}
    // The source keeps a fresh default value.
    AtfI18nPString(AtfI18nPString&& other) : AtfI18nPString() { value->swap(*other.value); }
    AtfI18nPString& operator=(const AtfI18nPString& other);
    AtfI18nPString& operator=(AtfI18nPString&& other);
    AtfI18nPString& operator=(const I18nPString& other);
    void swap(I18nPString& other) { value->swap(other); }

    void clear() { value->clear(); }
    bool equals(const AtfI18nPString& other) const { return *value == *other.value; }
    bool equals(const I18nPString& other) const { return *value == other; }
    void set(const char* text, uint32_t locale) { value->set(text, locale); }
    void appendText(const char* text, uint32_t locale) { value->append(text, locale); }
    bool remove(uint32_t locale) { return value->remove(locale); }
    bool hasLocale(uint32_t locale) const { return value->has(locale); }
    size_t size() const { return value->size(); }
    uint32_t maxLocale() const { return value->maxLocale(); }
    bool getAt(size_t index, uint32_t& locale, PString& text) const { return value->getAt(index, locale, text); }
    const PString& get(uint32_t locale) const { return value->get(locale); }
    const PString& get(uint32_t locale) { return value->find(locale); }
    const PString& get(const LocaleTable& locales, uint32_t locale) const { return value->get(locales, locale); }
    const PString& get(const LocaleTable& locales, uint32_t locale) { return value->find(locales, locale); }
    void toUtf8() { value->toUtf8(); }
    void fromUtf8() { value->fromUtf8(); }
    const I18nPString& i18n() const { return *value; }

    void composeMsg(CommMsgBody& body) const { value->compose(body); }
    void composeMsg(CommMsgBody& body, bool) const { value->compose(body); }
    // The binary form, and the JSON form kept in step with it (the text stays one object).
    void composeMsg(MsgBodyWithJSON& body) const;
    void parseMsg(CommMsgParser& parser) { value->parse(parser); }
    const char* toTraceString(PString& out) const { return Atf::i18nToTraceString(*value, out); }
    const char* toXmlString(const char* name, PString& out) const { return Atf::i18nToXmlString(*value, name, out); }
    bool fromXmlString(const PString& text) { return Atf::i18nFromXmlString(*value, text); }
    const char* toJSONString(PString& out) const { return Atf::i18nToJSONString(*value, out); }
    void parseFromJSONString(const PString& text) { Atf::i18nParseFromJSONString(*value, text); }
    // The field i18n read as a vector of entries, set over the value.
    void parseFields(Atf::BodyOrJsonParser& reader);

private:
    std::unique_ptr<I18nPString> value;
};

#endif
