#include "gui/authserverconn_closetable.h"

#include "gui/i18n/htmlescape.h"
#include "gui/sitetable.h"
#include "plib/perror.h"
#include "plib/plog.h"
#include "rovazuz2a/commmsgbody.h"

namespace
{
constexpr uint32_t regulatorySiteFlag = 0x10;
constexpr size_t editionSiteRow = 5;

// The site flags of the sub-codes that send a player of another regulated site away.
struct LocalSiteCode
{
    uint32_t subCode;
    uint32_t siteFlag;
};
constexpr LocalSiteCode localSiteCodes[] = {{13, 0x20}, {14, 0x40}, {16, 0x200}, {18, 0x400}, {19, 0x800}};

void appendText(PString& out, const char* key, const char* a0 = nullptr, const char* a1 = nullptr)
{
    formatMessageHtml(out, CliMsgId(key), a0, a1);
}

CloseReport textReport(const char* key, const char* a0 = nullptr, const char* a1 = nullptr)
{
    CloseReport report;
    appendText(report.text, key, a0, a1);
    return report;
}

CloseReport stepReport(CloseReport::Step step, uint32_t value = 0)
{
    CloseReport report;
    report.step = step;
    report.value = value;
    return report;
}

CloseReport regulatoryNotice()
{
    CloseReport report;
    report.step = CloseReport::regulatoryNotice;
    appendText(report.text, "TXTCLI_Due_to_regulatory_requirements_ELL");
    report.text.append(" ");
    appendText(report.text, "TXTCLI_To_continue_playingX_you_must__ELL");
    report.text.append(" ");
    appendText(report.text, "TXTCLI_You_will_then_be_able_to_play__ELL", siteNameByFlag(regulatorySiteFlag));
    report.text.append("\n");
    appendText(report.text, "TXTCLI_If_you_have_any_questionsX_ple_ELL_7");
    return report;
}

uint32_t countryErrorCode(const PString& country)
{
    if (country == "FR")
        return 1002;
    if (country == "IT")
        return 1003;
    return 1001;
}

CloseReport readSubCode(CommMsgParser& parser, uint32_t ownSiteFlag)
{
    uint32_t subCode = 0;
    parser.parseUINT32(subCode);
    for (const LocalSiteCode& local : localSiteCodes) {
        if (local.subCode != subCode)
            continue;
        if (ownSiteFlag == local.siteFlag)
            return stepReport(CloseReport::reconnectLobby);
        return textReport("TXTCLI_Due_to_local_regulatory_requir_ELL", siteNameByFlag(local.siteFlag));
    }
    switch (subCode) {
    case 1: {
        uint32_t a = 0, b = 0;
        parser.parseUINT32(a).parseUINT32(b);
        PString first, second;
        first.appendUint(a);
        second.appendUint(b);
        return textReport("TXTCLI_Internal_Error_XN0_N1XX_Please_ELL", first.c_str(), second.c_str());
    }
    case 2: return stepReport(CloseReport::authErrorDialog);
    case 4: return textReport("TXTCLI_You_are_already_logged_in_from_ELL");
    case 5: return textReport("TXTCLI_The_username_entered_does_not__ELL");
    case 6: return textReport("TXTCLI_The_username_entered_does_not__ELL_1");
    case 7: return textReport("TXTCLI_The_username_entered_does_not__ELL_2");
    case 9: {
        PString country;
        parser.parseStringP(country);
        return stepReport(CloseReport::translateError, countryErrorCode(country));
    }
    case 10: return regulatoryNotice();
    case 11: {
        CloseReport report = textReport("TXTCLI_Your_Kestrune_account_has_be_ELL_2");
        report.step = CloseReport::accountClosed;
        return report;
    }
    case 12: {
        uint32_t licence = 0;
        parser.parseUINT32(licence);
        return stepReport(CloseReport::moveToLicence, licence);
    }
    case 15: return textReport("TXTCLI_SorryX_you_cannot_play_at_this_ELL");
    case 21: return stepReport(CloseReport::transferQuestion);
    case 22: return stepReport(CloseReport::transferNow);
    case 23: return stepReport(CloseReport::transferWait);
    default: return CloseReport();
    }
}

CloseReport readMigration(CommMsgParser& parser)
{
    bool offered = false;
    parser.parseBOOL(offered);
    CloseReport report = stepReport(CloseReport::migrationCheck);
    report.flag = offered;
    appendText(report.text, offered ? "TXTCLI_We_are_sorryX_we_do_not_offer__ELL_1"
                                    : "TXTCLI_We_are_sorryX_we_do_not_offer__ELL");
    return report;
}
}

uint32_t clientSiteFlag()
{
    return siteTable[editionSiteRow].siteFlag;
}

CloseReport readCloseReport(int32_t code, const CommMsgBody* body, uint32_t ownSiteFlag)
{
    if (!body || (code != 2 && code != 3852))
        return CloseReport();
    try {
        CommMsgParser parser(*body);
        return code == 2 ? readSubCode(parser, ownSiteFlag) : readMigration(parser);
    } catch (const PParserError& err) {
        PLog("catch '%s' in reportCloseCode(%d)", err.message(), code);
        return CloseReport();
    }
}
