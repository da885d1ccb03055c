#include "protocols/atfgenerated/common_atf.h"

#include <gtest/gtest.h>

#include <string>

#include "casino/atf/tests/fullpatterntest.h"
#include "protocols/tests/atfbase/atftestbytes.h"
#include "protocols/tests/atfbase/recordingvalidator.h"

namespace
{
MachineIdentification filledMachine()
{
    MachineIdentification m;
    m.macAddr = "A1B2C3D4E5F6";
    m.volumeLabel = "vol";
    m.installId = "inst";
    m.machineGuid = "guid";
    m.adapterGuid = "default,default,1.0 ## x1,1920x1080@32";
    m.userExtraId = "19800101";
    m.clientSiteId = 512;
    m.clientPlatform = 2;
    m.clientExtraInfoMask = 0x2BA2;
    m.clientType = 2;
    m.clientDevice = 1;
    m.clientVersion = 1234;
    m.routerMacAddr = "01-02-03-04-05-06";
    m.clientBrand = 1;
    m.osId = 2;
    m.appTypeId = 1;
    m.productId = 1;
    m.installId2 = "NA";
    return m;
}

ConvRateAndMargin conversion()
{
    ConvRateAndMargin c;
    c.rateSrc = UINT64_MAX;
    c.rateDst = 2;
    c.rateMid = 3;
    c.rateFin = 4;
    c.mgnVal = -5;
    c.curSrc = "USD";
    c.curDst = "EUR";
    c.amtDst = -1;
    c.amtDstNoMgn = 7;
    c.intActionType = 8;
    return c;
}

const std::string conversionTrace = "{rateSrc=18446744073709551615,rateDst=2,rateMid=3,rateFin=4,mgnVal=-5,amtMgnSrc=0,"
                                    "amtMgnDst=0,amtMgnUS=0,curSrc=USD,amtSrc=0,amtSrcUS=0,curDst=EUR,amtDst=-1,"
                                    "amtDstNoMgn=7,amtDstUS=0,intActionType=8}";

const std::string machineJson =
    "{\"macAddr\":\"A1B2C3D4E5F6\",\"volumeLabel\":\"vol\",\"installId\":\"inst\",\"machineGuid\":\"guid\","
    "\"adapterGuid\":\"default,default,1.0 ## x1,1920x1080@32\",\"userExtraId\":\"19800101\",\"clientSiteId\":512,"
    "\"clientPlatform\":2,\"clientExtraInfoMask\":11170,\"clientType\":2,\"clientDevice\":1,\"clientVersion\":1234,"
    "\"routerMacAddr\":\"01-02-03-04-05-06\",\"clientBrand\":1,\"osId\":2,\"appTypeId\":1,\"productId\":1,"
    "\"installId2\":\"NA\"}";
const std::string conversionJson =
    "{\"rateSrc\":\"18446744073709551615\",\"rateDst\":\"2\",\"rateMid\":\"3\",\"rateFin\":\"4\",\"mgnVal\":-5,"
    "\"amtMgnSrc\":0,\"amtMgnDst\":0,\"amtMgnUS\":0,\"curSrc\":\"USD\",\"amtSrc\":0,\"amtSrcUS\":0,\"curDst\":\"EUR\","
    "\"amtDst\":\"-1\",\"amtDstNoMgn\":\"7\",\"amtDstUS\":0,\"intActionType\":8}";

TEST(CommonAtf, EveryClassRoundTripsThroughEveryForm)
{
    AdmissionIdInfo admission;
    expectFullRoundTrip(admission, "{admissionId=,reserved=0}", "{\"admissionId\":\"\",\"reserved\":0}");
    admission.admissionId = "adm";
    admission.reserved = 100;
    expectFullRoundTrip(admission, "{admissionId=adm,reserved=100}", "{\"admissionId\":\"adm\",\"reserved\":100}");
    expectFullRoundTrip(filledMachine(),
                        "{macAddr=A1B2C3D4E5F6,volumeLabel=vol,installId=inst,machineGuid=guid,"
                        "adapterGuid=default,default,1.0 ## x1,1920x1080@32,userExtraId=19800101,clientSiteId=512,"
                        "clientPlatform=2,clientExtraInfoMask=11170,clientType=2,clientDevice=1,clientVersion=1234,"
                        "routerMacAddr=01-02-03-04-05-06,clientBrand=1,osId=2,appTypeId=1,productId=1,installId2=NA}",
                        machineJson);
    expectFullRoundTrip(conversion(), conversionTrace, conversionJson);
    ConvRatesAndMarginsData data;
    data.srvTime._year = 2026;
    data.srvTime._month = 12;
    data.srvTime._day = 17;
    data.srvTime._hour = 9;
    data.convRatesAndMargins = {conversion()};
    expectFullRoundTrip(data, "{srvTime={2026-12-17 9:0:0},convRatesAndMargins=[" + conversionTrace + "]}",
                        "{\"srvTime\":\"2026-12-17 09:00:00\",\"convRatesAndMargins\":[" + conversionJson + "]}");
}

TEST(CommonAtf, DefaultConversionTexts)
{
    EXPECT_EQ(jsonOf(ConvRateAndMargin()),
              "{\"rateSrc\":\"0\",\"rateDst\":\"0\",\"rateMid\":\"0\",\"rateFin\":\"0\",\"mgnVal\":0,\"amtMgnSrc\":0,"
              "\"amtMgnDst\":0,\"amtMgnUS\":0,\"curSrc\":\"\",\"amtSrc\":0,\"amtSrcUS\":0,\"curDst\":\"\",\"amtDst\":\"0\","
              "\"amtDstNoMgn\":\"0\",\"amtDstUS\":0,\"intActionType\":0}");
    EXPECT_EQ(traced(ConvRateAndMargin()),
              "{rateSrc=0,rateDst=0,rateMid=0,rateFin=0,mgnVal=0,amtMgnSrc=0,amtMgnDst=0,amtMgnUS=0,curSrc=,amtSrc=0,"
              "amtSrcUS=0,curDst=,amtDst=0,amtDstNoMgn=0,amtDstUS=0,intActionType=0}");
    EXPECT_EQ(jsonOf(ConvRatesAndMarginsData()), "{\"srvTime\":\"\",\"convRatesAndMargins\":[]}");
}

TEST(CommonAtf, ConvRatesJsonAndXmlReads)
{
    ConvRatesAndMarginsData data;
    data.srvTime._year = 2020;
    ConvRatesAndMarginsData kept = data;
    kept.parseFromJSONString(PString("{}"));
    EXPECT_TRUE(kept.equals(data)) << "an empty object reads nothing";
    EXPECT_EQ(errorText([&] { kept.parseFromJSONString(PString("{\"srvTime\":\"\"}")); }),
              "json failed to parse field 'convRatesAndMargins'!");
    ConvRateAndMargin element;
    const std::string noAction = conversionJson.substr(0, conversionJson.find(",\"intActionType\"")) + "}";
    EXPECT_EQ(errorText([&] { element.parseFromJSONString(PString(noAction.c_str())); }),
              "json failed to parse field 'intActionType'!");
    EXPECT_EQ(element.curDst, PString("EUR")) << "the members before it were read";
    EXPECT_FALSE(element.fromXmlString(PString("<unknown>1</unknown>")));

    ConvRatesAndMarginsData fromXml;
    EXPECT_TRUE(fromXml.fromXmlString(PString("<srvTime>junk</srvTime><convRatesAndMargins></convRatesAndMargins>")))
        << "a srvTime that cannot be read does not stop the read";
    EXPECT_FALSE(fromXml.fromXmlString(PString("<other>1</other>")));

    PString report;
    RecordingValidator validator;
    const std::string json = jsonOf([] {
        ConvRatesAndMarginsData d;
        d.convRatesAndMargins = {conversion()};
        return d;
    }());
    ConvRatesAndMarginsData::validateJson(json.c_str(), &validator, "p", report);
    ASSERT_EQ(validator.reports.size(), 17u);
    EXPECT_EQ(validator.reports.front(), "p.convRatesAndMargins.rateSrc=u:18446744073709551615");
    EXPECT_EQ(validator.reports.back(), "p.convRatesAndMargins=1");
    EXPECT_TRUE(report.isEmpty()) << report.c_str();
}

TEST(CommonAtf, MachineIdentificationGroupsInJson)
{
    const std::string base = machineJson.substr(0, machineJson.find(",\"clientType\""));
    const struct
    {
        const char* name;
        std::string json;
        const char* error;
        uint32_t clientType;
    } rows[] = {
        {"empty object", "{}", "", 0},
        {"base group only", base + "}", "", 0},
        {"group A", base + ",\"clientType\":2}", "", 2},
        {"group A and a foreign member", base + ",\"clientType\":2,\"x\":1}", "clientDevice", 2},
    };
    for (const auto& row : rows)
    {
        MachineIdentification m;
        const std::string error = errorText([&] { m.parseFromJSONString(PString(row.json.c_str())); });
        EXPECT_EQ(error, *row.error ? std::string("json failed to parse field '") + row.error + "'!" : "") << row.name;
        EXPECT_EQ(m.clientType, row.clientType) << row.name;
        EXPECT_EQ(m.clientBrand, 1u) << row.name;
        PString report;
        const std::string validateError =
            errorText([&] { MachineIdentification::validateJson(row.json.c_str(), nullptr, "extraData", report); });
        EXPECT_EQ(validateError, *row.error ? std::string("json failed to validate field '") + row.error + "'!" : "")
            << row.name;
        // The same groups through the field reader in JSON mode (an object without members makes a
        // reader of the body instead).
        if (row.json == "{}")
            continue;
        const CommMsgBody empty;
        CommMsgParser parser(empty);
        Atf::JsonReader json(row.json.c_str());
        Atf::BodyOrJsonParser reader(parser, json);
        MachineIdentification read;
        const std::string readError = errorText([&] { read.parseFields(reader); });
        EXPECT_EQ(readError, error) << row.name;
        EXPECT_EQ(read.clientType, row.clientType) << row.name;
    }
}

TEST(CommonAtf, AdmissionIdLimitsBindTheValidatingReads)
{
    const struct
    {
        size_t length;
        uint32_t reserved;
        bool passes;
    } rows[] = {{50, 100, true}, {51, 100, false}, {50, 101, false}};
    for (const auto& row : rows)
    {
        AdmissionIdInfo a;
        a.admissionId = std::string(row.length, 'a').c_str();
        a.reserved = row.reserved;
        PString report;
        const CommMsgBody body = bodyOf(composed(a));
        CommMsgParser parser(body);
        EXPECT_EQ(errorText([&] { AdmissionIdInfo::validateBody(parser, nullptr, "p", report); }).empty(), row.passes);
        EXPECT_EQ(errorText([&] { AdmissionIdInfo::validateJson(jsonOf(a).c_str(), nullptr, "p", report); }).empty(),
                  row.passes);
    }
}

TEST(CommonAtf, DefaultsHaveTheirWireBytes)
{
    Bytes machine{0xFF, 0, 0, 0, 0x30, 0, 0, 0, 0, 0, 0};
    machine.insert(machine.end(), 24, 0);
    machine.push_back(0);
    machine.insert(machine.end(), {0, 0, 0, 1});
    machine.insert(machine.end(), 12, 0);
    machine.push_back(0);
    EXPECT_EQ(composed(MachineIdentification()), machine);

    Bytes data{0xFF, 0, 0, 0, 0x0C};
    data.insert(data.end(), 12, 0);
    EXPECT_EQ(composed(ConvRatesAndMarginsData()), data);
    ConvRatesAndMarginsData one;
    one.convRatesAndMargins.emplace_back();
    const Bytes withOne = composed(one);
    ASSERT_EQ(withOne.size(), 5u + 94u);
    EXPECT_EQ(Bytes(withOne.begin() + 1, withOne.begin() + 17), (Bytes{0, 0, 0, 94, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(composed(ConvRateAndMargin()).size(), 82u);
}

Bytes machineCutAfter(size_t contentBytes)
{
    Bytes all = composed(filledMachine());
    all.resize(5 + contentBytes);
    write_u32_be(all.data() + 1, static_cast<uint32_t>(contentBytes));
    return all;
}

TEST(CommonAtf, MachineIdentificationGroupsAreReadWholeOrNotAtAll)
{
    // Base group: six texts and three numbers.
    const MachineIdentification full = filledMachine();
    size_t base = 0;
    for (const PString* s : {&full.macAddr, &full.volumeLabel, &full.installId, &full.machineGuid, &full.adapterGuid,
                             &full.userExtraId})
        base += s->length() + 1;
    base += 12;
    const struct
    {
        const char* name;
        size_t contentBytes;
        bool fails;
        uint32_t clientType;
        uint32_t osId;
    } rows[] = {
        {"empty body keeps everything", 0, false, 0, 0},
        {"base group only", base, false, 0, 0},
        {"group A", base + 4, false, 2, 0},
        {"group F cut after osId", base + 4 + 4 + 4 + full.routerMacAddr.length() + 1 + 4 + 4, true, 2, 2},
    };
    for (const auto& row : rows)
    {
        const CommMsgBody body = bodyOf(machineCutAfter(row.contentBytes));
        MachineIdentification m;
        CommMsgParser parser(body);
        const std::string error = errorText([&] { m.parseMsg(parser); });
        EXPECT_EQ(!error.empty(), row.fails) << row.name << ": " << error;
        EXPECT_EQ(m.clientType, row.clientType) << row.name;
        EXPECT_EQ(m.clientBrand, 1u) << row.name;
        RecordingValidator validator;
        PString report;
        CommMsgParser check(body);
        const std::string validateError =
            errorText([&] { MachineIdentification::validateBody(check, &validator, "extraData", report); });
        EXPECT_EQ(!validateError.empty(), row.fails) << row.name;
        EXPECT_TRUE(report.isEmpty()) << row.name;
    }
}

TEST(CommonAtf, MachineIdentificationLimitsBindTheValidatingReadOnly)
{
    const struct
    {
        const char* name;
        uint32_t MachineIdentification::*member;
        uint32_t passing;
        uint32_t failing;
    } rows[] = {
        {"clientPlatform", &MachineIdentification::clientPlatform, 8, 9},
        {"clientDevice", &MachineIdentification::clientDevice, 4, 5},
        {"clientBrand", &MachineIdentification::clientBrand, 256, 257},
        {"clientExtraInfoMask", &MachineIdentification::clientExtraInfoMask, 32767, 32768},
    };
    for (const auto& row : rows)
        for (const uint32_t value : {row.passing, row.failing})
        {
            MachineIdentification m = filledMachine();
            m.*row.member = value;
            const CommMsgBody body = bodyOf(composed(m));
            CommMsgParser parser(body);
            PString report;
            const std::string error = errorText([&] { MachineIdentification::validateBody(parser, nullptr, "x", report); });
            EXPECT_EQ(error.empty(), value == row.passing) << row.name << " " << value;
            if (!error.empty())
            {
                EXPECT_EQ(error.rfind(std::string("x.") + row.name, 0), 0u) << error;
            }
        }
    MachineIdentification longMac = filledMachine();
    longMac.macAddr = "1234567890123456789012345";
    const CommMsgBody body = bodyOf(composed(longMac));
    CommMsgParser parser(body);
    PString report;
    const std::string error = errorText([&] {
        MachineIdentification::validateBody(parser, nullptr, "MSG_LOBBYETC_GET_GUEST_ACCOUNT.extraData", report);
    });
    EXPECT_EQ(error.rfind("MSG_LOBBYETC_GET_GUEST_ACCOUNT.extraData.macAddr", 0), 0u) << error;
    EXPECT_NE(error.find("25"), std::string::npos);
    EXPECT_NE(error.find("21"), std::string::npos);
}

TEST(CommonAtf, ConvRatesEmptyNestedBodyKeepsTheFieldsAndTimesCompareWithoutTheWeekday)
{
    ConvRatesAndMarginsData data;
    data.srvTime._year = 2020;
    data.convRatesAndMargins = {conversion()};
    const CommMsgBody empty = bodyOf({0xFF, 0, 0, 0, 0});
    CommMsgParser parser(empty);
    ConvRatesAndMarginsData kept = data;
    kept.parseMsg(parser);
    EXPECT_TRUE(kept.equals(data));
    RecordingValidator validator;
    PString report;
    CommMsgParser check(empty);
    ConvRatesAndMarginsData::validateBody(check, &validator, "p", report);
    EXPECT_TRUE(validator.reports.empty());
    EXPECT_TRUE(report.isEmpty());

    ConvRatesAndMarginsData other = data;
    other.srvTime._wday = 3;
    EXPECT_TRUE(other.equals(data));
}

TEST(CommonAtf, ValidatingReadOfConvRatesReportsElementFieldsUnderTheVectorPath)
{
    ConvRatesAndMarginsData data;
    data.convRatesAndMargins = {conversion()};
    const CommMsgBody body = bodyOf(composed(data));
    CommMsgParser parser(body);
    RecordingValidator validator;
    PString report;
    ConvRatesAndMarginsData::validateBody(parser, &validator, "p", report);
    ASSERT_EQ(validator.reports.size(), 17u);
    EXPECT_EQ(validator.reports.front(), "p.convRatesAndMargins.rateSrc=u:18446744073709551615");
    EXPECT_EQ(validator.reports[8], "p.convRatesAndMargins.curSrc=3");
    EXPECT_EQ(validator.reports.back(), "p.convRatesAndMargins=1");
}

TEST(CommonAtf, FamilyHasNoMessages)
{
    const CommMsgBody empty;
    CommMsgParser parser(empty);
    PString report;
    for (uint32_t id : {0u, 1u, 2227u})
    {
        EXPECT_EQ(createCommonMessage("", id), nullptr);
        EXPECT_FALSE(validateCommonMessageBody("", id, parser, nullptr, report));
    }
}
}
