#include "protocols/atfvalidator.h"

#include <cstring>

#include "plib/perror.h"

namespace
{
void appendPlace(PString& text, const char* file, int line)
{
    text.append(" {").append(file).append(" line ").appendInt(line).append("}");
}

PString valueText(const char* name, const char* field, int64_t value)
{
    PString text(name);
    text.appendChar('.').append(field).appendChar(' ').appendInt64(value);
    return text;
}

// The validator's answer; no validator accepts nothing.
bool accepted(const char* name, const char* field, int64_t value, AtfValidator* validator, const char* file,
              int line)
{
    if (!validator)
        return false;
    const Atf::FieldPath path(name, field);
    return validator->onValue(value, path.c_str(), file, line);
}

void appendUnparsed(PString& report, const char* name, size_t left)
{
    const size_t length = report.length();
    if (length >= AtfValidator::maxReportLength)
    {
        if (report.c_str()[length - 1] != '.')
            report.append("...");
        return;
    }
    report.append(name).append(" (").appendUint64(left).append(" bytes) ");
}
}

namespace Atf
{
FieldPath::FieldPath(const char* name, const char* field)
{
    const size_t nameLength = strlen(name);
    const size_t fieldLength = strlen(field);
    if (nameLength + fieldLength + 2 > sizeof shortText)
    {
        longText.assign(name);
        longText.appendChar('.').append(field);
        text = longText.c_str();
        return;
    }
    memcpy(shortText, name, nameLength);
    shortText[nameLength] = '.';
    memcpy(shortText + nameLength + 1, field, fieldLength + 1);
    text = shortText;
}
}

void AtfValidator::reportInt(const char* name, const char* field, int64_t value, AtfValidator* validator,
                             const char* file, int line)
{
    accepted(name, field, value, validator, file, line);
}

void AtfValidator::reportUint64(const char* name, const char* field, uint64_t value, AtfValidator* validator,
                                const char* file, int line)
{
    if (!validator)
        return;
    const Atf::FieldPath path(name, field);
    validator->onUint64(value, path.c_str(), file, line);
}

void AtfValidator::checkMax(const char* name, const char* field, int64_t value, int64_t max, AtfValidator* validator,
                            const char* file, int line)
{
    if (accepted(name, field, value, validator, file, line) || value <= max)
        return;
    PString text = valueText(name, field, value);
    text.append(" is greater than max value ").appendInt64(max);
    appendPlace(text, file, line);
    throw PParserError(text.c_str());
}

void AtfValidator::checkMin(const char* name, const char* field, int64_t value, int64_t min, AtfValidator* validator,
                            const char* file, int line)
{
    if (accepted(name, field, value, validator, file, line) || value >= min)
        return;
    PString text = valueText(name, field, value);
    text.append(" is less than min value ").appendInt64(min);
    appendPlace(text, file, line);
    throw PParserError(text.c_str());
}

void AtfValidator::checkRange(const char* name, const char* field, int64_t value, int64_t min, int64_t max,
                              AtfValidator* validator, const char* file, int line)
{
    if (accepted(name, field, value, validator, file, line) || (value >= min && value <= max))
        return;
    PString text = valueText(name, field, value);
    text.append(" is not in range [").appendInt64(min).appendChar(',').appendInt64(max).appendChar(']');
    appendPlace(text, file, line);
    throw PParserError(text.c_str());
}

void AtfValidator::openNestedBody(AtfNestedBodyParser& sub, const CommMsgParser& outer)
{
    static_cast<CommMsgParser&>(sub) = outer;
    size_t length;
    sub.skipMsgBodySize(length);
    sub.end = sub._shift();
    PASSERT(length <= sub.end);
    sub.start = sub.end - length;
    sub.skipBack(length);
}

void AtfValidator::insufficientSpaceText(const char* name, const AtfNestedBodyParser& sub, uint64_t expected,
                                         const char* file, int line)
{
    if (sub._shift() <= expected)
        return;
    PString text(name);
    text.append("  parse error: insufficient space: msgbody size=").appendUint64(sub.end - sub.start);
    text.append(", absolute shift=").appendUint64(sub._shift()).append(", expected max shift=").appendUint64(expected);
    appendPlace(text, file, line);
    throw PParserError(text.c_str());
}

void AtfValidator::appendUnparsedBytes(PString& report, const char* name, const CommMsgParser& parser)
{
    appendUnparsed(report, name, parser.getMsgBody()._size() - parser._shift());
}

void AtfValidator::appendUnparsedBytes(PString& report, const char* name, const AtfNestedBodyParser& sub)
{
    appendUnparsed(report, name, sub.end - sub._shift());
}
