#include "casino/atf/atfi18npstring.h"

#include "casino/atf/atfrecordwalkers.h"
#include "casino/atf/bodyorjsonparser.h"
#include "casino/atf/latfvector.h"
#include "casino/atf/msgbodywithjson.h"
#include "casino/atf/xmlreader.h"
#include "casino/atf/xmlwriter.h"

namespace Atf
{
namespace
{
// One (locale, text) pair in its own forms: element str, object {"locale","msg"}.
struct I18nEntry : Record<I18nEntry, InlineBody>
{
    uint32_t locale = 0;
    PString msg;

    static constexpr auto atfFields()
    {
        return std::tuple{field("locale", &I18nEntry::locale), field("msg", &I18nEntry::msg)};
    }
};
using I18nEntries = LAtfVector<I18nEntry, 4>;

void setAll(I18nPString& value, const I18nEntries& entries)
{
    for (const I18nEntry& e : entries)
        value.set(e.msg.c_str(), e.locale);
}

[[noreturn]] void crossCheckFailed(int line)
{
    throw PAssert("", "casino/atf/AtfI18nPString", line);
}

// An empty value or the empty JSON string resets the value; else its object's entries are set.
void readJsonValue(I18nPString& value, const PString& text)
{
    if (text.isEmpty() || text == "\"\"")
        value.clear();
    else
        i18nParseFromJSONString(value, text);
}
}
}

template struct Atf::Record<Atf::I18nEntry, Atf::InlineBody>;

namespace Atf
{
const char* i18nToTraceString(const I18nPString& value, PString& out)
{
    out.append("{i18n=[");
    bool first = true;
    for (const I18nPString::Entry& pair : value.pairs())
    {
        if (!first)
            out.appendChar(',');
        first = false;
        out.append("{locale=").appendUint(pair.locale).append(",msg=").append(pair.text).appendChar('}');
    }
    return out.append("]}").c_str();
}

const char* i18nToXmlString(const I18nPString& value, const char* name, PString& out)
{
    out.appendChar('<').append(name).append("><i18n>");
    uint32_t locale;
    PString text;
    for (size_t i = 0; value.getAt(i, locale, text); ++i)
    {
        out.append("<str>");
        xmlComposeUINT32("locale", locale, out);
        xmlComposeString("msg", text, out);
        out.append("</str>");
    }
    out.append("</i18n>");
    return xmlCloseTag(name, out);
}

bool i18nFromXmlString(I18nPString& value, const PString& text)
{
    PString inner;
    I18nEntries entries;
    if (!xmlFindString("/i18n", text.c_str(), inner) || !entries.fromXmlString(inner, "str", 0, ""))
        return false;
    setAll(value, entries);
    return true;
}

const char* i18nToJSONString(const I18nPString& value, PString& out)
{
    return value.toJSONString(out);
}

void i18nParseFromJSONString(I18nPString& value, const PString& text)
{
    JsonReader reader(text.c_str());
    I18nEntries entries;
    if (!jsonParseVectorMember(reader, "i18n", entries))
        throwJsonParseField("i18n");
    setAll(value, entries);
}

bool i18nReadJsonMember(JsonReader& reader, const char* name, I18nPString& value)
{
    PString text;
    if (!reader.takeField(name, text))
        return false;
    readJsonValue(value, text);
    return true;
}

void jsonParseFieldI18n(JsonReader& reader, const char* name, I18nPString& value)
{
    if (!i18nReadJsonMember(reader, name, value))
        throwJsonParseField(name);
}

void jsonValidateFieldI18n(JsonValidatingReader& reader, const char* name, I18nPString& value)
{
    if (!i18nReadJsonMember(reader, name, value))
        throwJsonValidateField(name);
}

bool FieldForms<I18nPString>::readXml(PBlock& text, I18nPString& v)
{
    PString inner;
    if (xmlAssignString(text, inner))
        i18nFromXmlString(v, inner);
    return true;
}

void FieldForms<I18nPString>::composeJson(JsonComposer& c, PString&, const char* name, const I18nPString& v)
{
    c.composeI18nPString(name, v);
}

void FieldForms<I18nPString>::readField(BodyOrJsonParser& reader, const char* name, I18nPString& v)
{
    reader.parseI18n(name, v);
}

void FieldForms<I18nPString>::validateJsonSilent(JsonValidatingReader& reader, const char* name)
{
    I18nPString dropped;
    jsonValidateFieldI18n(reader, name, dropped);
}

BodyOrJsonParser& BodyOrJsonParser::parseI18n(const char* name, I18nPString& v, const char* altName)
{
    const bool alt = altName && *altName;
    if (!fromBody)
    {
        if (!(alt && i18nReadJsonMember(*json, altName, v)))
            jsonParseFieldI18n(*json, name, v);
        return *this;
    }
    v.parse(*parser);
    I18nPString fromJson;
    if (crossCheck && ((alt && i18nReadJsonMember(*json, altName, fromJson)) || i18nReadJsonMember(*json, name, fromJson)) &&
        !(v == fromJson))
        crossCheckFailed(__LINE__);
    return *this;
}

void BodyOrJsonParser::parseI18nArrayElement(I18nPString& v)
{
    auto nextMember = [&](I18nPString& into) {
        PString memberName, text;
        if (!json->nextPair(memberName, text))
            return false;
        readJsonValue(into, text);
        if (!memberName.isEmpty())
        {
            PString shown;
            i18nToTraceString(into, shown);
            throwNamedArrayMember(memberName, shown.c_str());
        }
        return true;
    };
    if (!fromBody)
    {
        if (!nextMember(v))
            throwNoArrayMember();
        return;
    }
    v.parse(*parser);
    I18nPString fromJson;
    if (crossCheck && nextMember(fromJson) && !(v == fromJson))
        crossCheckFailed(__LINE__);
}
}

AtfI18nPString& AtfI18nPString::operator=(const AtfI18nPString& other)
{
    *value = *other.value;
    return *this;
}

AtfI18nPString& AtfI18nPString::operator=(AtfI18nPString&& other)
{
    I18nPString fresh;
    fresh.swap(*other.value);
    value->swap(fresh);
    return *this;
}

AtfI18nPString& AtfI18nPString::operator=(const I18nPString& other)
{
    *value = other;
    return *this;
}

void AtfI18nPString::composeMsg(MsgBodyWithJSON& body) const
{
    const uint32_t before = static_cast<uint32_t>(body._size());
    value->compose(body);
    const uint32_t after = static_cast<uint32_t>(body._size());
    PString object;
    value->toJSONString(object);
    body.appendJSONObject(before, object, after);
}

void AtfI18nPString::parseFields(Atf::BodyOrJsonParser& reader)
{
    Atf::I18nEntries entries;
    Atf::detail::readField(reader, "i18n", entries);
    Atf::setAll(*value, entries);
}
