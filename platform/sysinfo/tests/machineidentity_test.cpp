#include "platform/sysinfo/machineidentity.h"

#include "platform/sysinfo/tests/sysinfotestutil.h"

namespace
{
const std::string idA = "3d1219c7c4c5404aaa1f6d2a48adfda4";
const std::string idB = "00000000000000000000000000000001";

struct MachineIdRow
{
    const char* name;
    std::optional<std::string> first; // nullopt: the file is missing
    std::optional<std::string> second;
    std::string expected;
};

const MachineIdRow machineIdRows[] = {
    {"LineWithNewline", idA + "\n", idB, idA},
    {"WithoutNewline", idA, idB, idA},
    {"MissingFirstFile", std::nullopt, idB + "\n", idB},
    {"UninitializedFallsThrough", "uninitialized\n", idB, idB},
    {"AllZerosIsNoId", std::string(32, '0') + "\n", std::nullopt, ""},
    {"UpperCaseIsNotTheForm", "3D1219C7C4C5404AAA1F6D2A48ADFDA4\n", std::nullopt, ""},
    {"TooShort", idA.substr(1) + "\n", std::nullopt, ""},
    {"TooLong", idA + "5\n", std::nullopt, ""},
    {"SecondLineIgnored", idA + "\nzz\n", std::nullopt, idA},
    {"NonHexDigit", "3d1219c7c4c5404aaa1f6d2a48adfdg4\n", std::nullopt, ""},
    {"NoFiles", std::nullopt, std::nullopt, ""},
};

class MachineId : public testing::TestWithParam<MachineIdRow>
{
};

TEST_P(MachineId, FirstValidFileWins)
{
    const MachineIdRow& row = GetParam();
    SysInfoTempDir dir;
    if (row.first)
        writeWholeFile(dir.path("first"), *row.first);
    if (row.second)
        writeWholeFile(dir.path("second"), *row.second);
    EXPECT_EQ(sysinfo::machineId({dir.path("first"), dir.path("second")}), row.expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, MachineId, testing::ValuesIn(machineIdRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AppSpecificId, KeyedHashOfTheIdNeverTheIdItself)
{
    // HMAC-SHA-256 keyed by the id over the application's text, first 16 bytes.
    EXPECT_EQ(sysinfo::appSpecificId(idA), "EB957F674FFC62FA404B3A6717D142ED");
    EXPECT_EQ(sysinfo::appSpecificId(idB), "B3D8F769B4E8A5B23F8716288B33EB27");
    EXPECT_EQ(sysinfo::appSpecificId(""), "");
}

TEST(HardwareSerial, MachineIdFirstThenVolumeSerial)
{
    SysInfoTempDir dir;
    writeWholeFile(dir.path("machine-id"), idA + "\n");
    EXPECT_EQ(sysinfo::hardwareSerial({{dir.path("machine-id")}, "/"}), sysinfo::appSpecificId(idA));

    std::string volume = sysinfo::volumeSerial("/");
    EXPECT_TRUE(emptyOrDigits(volume, 16, "0123456789ABCDEF")) << volume;
    EXPECT_EQ(sysinfo::hardwareSerial({{dir.path("missing")}, "/"}), sysinfo::appSpecificId(volume));

    EXPECT_EQ(sysinfo::volumeSerial(dir.path("missing")), "");
    EXPECT_EQ(sysinfo::hardwareSerial({{dir.path("missing")}, dir.path("missing")}), "");
}

TEST(HardwareSerial, OfThisMachineIsTheHashedForm)
{
    std::string serial = sysinfo::hardwareSerial();
    EXPECT_TRUE(emptyOrDigits(serial, 32, "0123456789ABCDEF")) << serial;
    std::string id = sysinfo::machineId(sysinfo::IdentitySources().machineIdFiles);
    if (!id.empty()) {
        EXPECT_EQ(serial, sysinfo::appSpecificId(id));
    }
}
}
