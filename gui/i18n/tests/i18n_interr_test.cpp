#include "gui/i18n/i18n_interr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/i18n/i18n_str.h"
#include "plib/ppmsg.h"
#include "plib/tests/pcompresstestutil.h"

namespace
{
constexpr uint32_t french = 3;

// Installs the four internal-error messages in English and French for one test, and puts the
// program's internal table and its key index back afterwards.
class InternalErrorTexts : public testing::Test
{
protected:
    static constexpr uint32_t count = 5;

    void SetUp() override
    {
        saved = i18nInternalTable;
        slots.assign(static_cast<size_t>(i18nLocaleTable().count) * count, PMsgTextSlot{nullptr, 0});
        set(1, "IE(%0/%1)", "EI(%0/%1)");
        set(2, "IE(%0/%1) @%2", "EI(%0/%1) @%2");
        set(3, "IE(%0/%1/%2) @%3", "EI(%0/%1/%2) @%3");
        set(4, "IE(%0/%1/%2)", "EI(%0/%1/%2)");
        keys = {
            {{&i18nInternalTable, 1}, "TXTINT_INTERNAL_ERR"},
            {{&i18nInternalTable, 2}, "TXTINT_Internal_Error_XN0_N1XX_Please_ELL"},
            {{&i18nInternalTable, 3}, "TXTINT_Internal_Error_XN0_N1_N2XX_Ple_ELL"},
            {{&i18nInternalTable, 4}, "TXTINT_Internal_Error_XN0_N1_N2XX__Pl_ELL"},
        };
        i18nInternalTable = {slots.data(), count, false};
        i18nKeyIndexes()[1].setKeys(keys);
    }

    void TearDown() override
    {
        i18nInternalTable = saved;
        i18nKeyIndexes()[1].setKeys(i18nBuiltInKeys(i18nInternalTable));
    }

private:
    void set(uint32_t index, const char* english, const char* inFrench)
    {
        slots[index] = {english, 0};
        slots[index + french * count] = {inFrench, 0};
    }

    PMsgDataTable saved{};
    std::vector<PMsgTextSlot> slots;
    std::vector<PMsgKey> keys;
};

struct Form
{
    const char* name;
    // Appends for the locale with or without the base-locale copy.
    std::function<void(PString&, uint32_t, bool)> format;
    const char* english;
    const char* inFrench;
    const char* logLine;
};

const Form forms[] = {
    {"Plain", [](PString& out, uint32_t locale,
                 bool base) { formatInternalError(out, i18nLocaleTable(), locale, 5, 7, base); },
     "IE(5/7)", "EI(5/7)", "formatInternalError ... Internal Error (5/7)"},
    {"NegativeCode", [](PString& out, uint32_t locale,
                        bool base) { formatInternalError(out, i18nLocaleTable(), locale, -12, -1, base); },
     "IE(-12/-1)", "EI(-12/-1)", "formatInternalError ... Internal Error (-12/-1)"},
    {"Namespace", [](PString& out, uint32_t locale,
                     bool base) { formatInternalErrorNamespace(out, i18nLocaleTable(), locale, 70000, 2, 5, base); },
     "IE(4464/2/5)", "EI(4464/2/5)", "formatInternalErrorNamespace ... Internal Error (4464/2/5)"},
    {"NamespaceNegative16BitCode",
     [](PString& out, uint32_t locale,
        bool base) { formatInternalErrorNamespace(out, i18nLocaleTable(), locale, 0xFFFE, 2, 9, base); },
     "IE(-2/2/9)", "EI(-2/2/9)", "formatInternalErrorNamespace ... Internal Error (-2/2/9)"},
    {"NamespaceZeroIsThePlainFormWithThe16BitCode",
     [](PString& out, uint32_t locale,
        bool base) { formatInternalErrorNamespace(out, i18nLocaleTable(), locale, 70000, 2, 0, base); },
     "IE(4464/2)", "EI(4464/2)", "formatInternalError ... Internal Error (4464/2)"},
    {"Detail", [](PString& out, uint32_t locale,
                  bool base) { formatInternalErrorEx(out, i18nLocaleTable(), locale, 5, 7, "mail.example", base); },
     "IE(5/7) @mail.example", "EI(5/7) @mail.example", "formatInternalErrorEx ... Internal Error (5/7) 'mail.example'"},
    {"NullDetailIsEmpty", [](PString& out, uint32_t locale,
                             bool base) { formatInternalErrorEx(out, i18nLocaleTable(), locale, 5, 7, nullptr, base); },
     "IE(5/7) @", "EI(5/7) @", "formatInternalErrorEx ... Internal Error (5/7) ''"},
    {"NamespaceDetail",
     [](PString& out, uint32_t locale, bool base) {
         formatInternalErrorExNamespace(out, i18nLocaleTable(), locale, 70000, 2, 5, "d.example", base);
     },
     "IE(4464/2/5) @d.example", "EI(4464/2/5) @d.example",
     "formatInternalErrorExNamespace ... Internal Error (4464/2/5) 'd.example'"},
    {"NamespaceZeroIsTheDetailFormWithThe16BitCode",
     [](PString& out, uint32_t locale, bool base) {
         formatInternalErrorExNamespace(out, i18nLocaleTable(), locale, 70000, 2, 0, "d.example", base);
     },
     "IE(4464/2) @d.example", "EI(4464/2) @d.example", "formatInternalErrorEx ... Internal Error (4464/2) 'd.example'"},
};

class InternalErrorForms : public InternalErrorTexts, public testing::WithParamInterface<Form>
{
};

TEST_P(InternalErrorForms, FormatInTheLocaleWithTheBaseLocaleCopyInFrontOfTheWholeOutput)
{
    const Form& form = GetParam();
    const std::string english = form.english;
    const std::string inFrench = form.inFrench;
    const struct
    {
        uint32_t locale;
        bool base;
        std::string expected; // after "x:"
    } rows[] = {
        {0, false, "x:" + english},
        {0, true, "x:" + english},
        {french, false, "x:" + inFrench},
        {french, true, english + "\nx:" + inFrench},
    };
    for (const auto& row : rows) {
        LogCapture log;
        PString out("x:");
        form.format(out, row.locale, row.base);
        EXPECT_EQ(std::string(out.c_str()), row.expected) << "locale " << row.locale << " base " << row.base;
        EXPECT_TRUE(log.has(form.logLine)) << log.text();
    }
}

INSTANTIATE_TEST_SUITE_P(, InternalErrorForms, testing::ValuesIn(forms),
                         [](const testing::TestParamInfo<Form>& info) { return std::string(info.param.name); });

// Records what the reporting forms tell.
class RecordingReporter : public I18nErrorReporter
{
public:
    void reportError(uint32_t locale, int32_t code, int32_t subCode) override
    {
        calls.push_back("error " + std::to_string(locale) + " " + std::to_string(code) + " " +
                        std::to_string(subCode));
    }
    void reportErrorNamespace(uint32_t locale, int32_t code, int32_t subCode, uint32_t nameSpace) override
    {
        calls.push_back("namespace " + std::to_string(locale) + " " + std::to_string(code) + " " +
                        std::to_string(subCode) + " " + std::to_string(nameSpace));
    }
    std::vector<std::string> calls;
};

using InternalErrorReporting = InternalErrorTexts;

TEST_F(InternalErrorReporting, FormatsWithTheBaseLocaleCopyThenTellsTheReporter)
{
    const struct
    {
        const char* name;
        std::function<void(PString&, I18nErrorReporter&)> format;
        const char* text;
        const char* call;
    } rows[] = {
        {"Plain", [](PString& out, I18nErrorReporter& r) { formatInternalError(out, i18nLocaleTable(), french, 5, 7, r); },
         "IE(5/7)\nEI(5/7)", "error 3 5 7"},
        {"Namespace",
         [](PString& out, I18nErrorReporter& r) {
             formatInternalErrorNamespace(out, i18nLocaleTable(), french, 70000, 2, 5, r);
         },
         "IE(4464/2/5)\nEI(4464/2/5)", "namespace 3 4464 2 5"},
        {"NamespaceZero",
         [](PString& out, I18nErrorReporter& r) {
             formatInternalErrorNamespace(out, i18nLocaleTable(), french, 70000, 2, 0, r);
         },
         "IE(4464/2)\nEI(4464/2)", "error 3 4464 2"},
        {"Detail",
         [](PString& out, I18nErrorReporter& r) { formatInternalErrorEx(out, i18nLocaleTable(), 0, -5, 7, "d", r); },
         "IE(-5/7) @d", "error 0 -5 7"},
        {"NamespaceDetail",
         [](PString& out, I18nErrorReporter& r) {
             formatInternalErrorExNamespace(out, i18nLocaleTable(), french, 1, 2, 3, "d", r);
         },
         "IE(1/2/3) @d\nEI(1/2/3) @d", "namespace 3 1 2 3"},
        {"NamespaceDetailZero",
         [](PString& out, I18nErrorReporter& r) {
             formatInternalErrorExNamespace(out, i18nLocaleTable(), french, 1, 2, 0, "d", r);
         },
         "IE(1/2) @d\nEI(1/2) @d", "error 3 1 2"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingReporter reporter;
        PString out;
        row.format(out, reporter);
        EXPECT_STREQ(out.c_str(), row.text);
        EXPECT_EQ(reporter.calls, std::vector<std::string>{row.call});
    }
}

TEST(InternalErrorBuiltInTexts, EnglishNamesTheNumbersAndAsksToContactSupport)
{
    PString out;
    formatInternalError(out, i18nLocaleTable(), 0, 5, 7, true);
    EXPECT_STREQ(out.c_str(), "Internal Error (5/7).\n\nPlease contact support@[#?app:domain#] quoting this number.");
    out.clear();
    formatInternalErrorExNamespace(out, i18nLocaleTable(), 0, 5, 7, 9, "mail.example", true);
    EXPECT_STREQ(out.c_str(), "Internal Error (5/7/9). Please contact support@mail.example quoting this number.");
}
}
