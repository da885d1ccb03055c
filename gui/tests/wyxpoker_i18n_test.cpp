#include <filesystem>
#include <string>

#include "gui/i18n/i18n_markup.h"
#include "gui/i18n/i18n_msgfile.h"
#include "gui/i18n/tests/i18nmsgfilefixture.h"
#include "gui/tests/appmoduletestutil.h"

namespace
{
TEST_F(AppModuleTest, EachSuccessfulSwitchSavesTheLocaleOption)
{
    start();
    I18nMessageFileFixture files;
    AppModule::installI18nHooks(true);
    const std::string path = module->messageFilePath().c_str();
    EXPECT_EQ(folder.path("KESTRUNE_RESOURCES") + "/i18n.msg_cli.txt", path);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    files.write({{"en", "TXTCLI_Cancel", 0, "Cancel"}, {"fr", "TXTCLI_Cancel", 0, "Annuler"}});
    std::filesystem::copy_file(files.messagePath(), path);

    ASSERT_TRUE(i18nSetLocale(3, true));
    EXPECT_EQ(3, module->getVizuOptionInt("Locale", -1));
    EXPECT_NE(std::string::npos, userIniFile().find("Locale=3\n")) << userIniFile();
    ASSERT_TRUE(i18nSetLocale(0, false));
    EXPECT_EQ(0, module->getVizuOptionInt("Locale", -1));
    EXPECT_EQ(1u, log.count("the embedded browsers' locale notice not available")) << "told once";

    EXPECT_FALSE(i18nSetLocale(30, false));
    EXPECT_EQ(0, module->getVizuOptionInt("Locale", -1)) << "a refused switch saves nothing";
}

TEST_F(AppModuleTest, InstalledHooksResolveMarkupThroughTheModulesLinkResolver)
{
    start();
    module->appIniTable().getOrCreateSection("Cashier")->setValue("Url", "https://cash.example");
    AppModule::installI18nHooks(true);
    PString text;
    appendWithCurrencyMarkup(text, "go [#page#] / [#?Cashier:Url#]", 3);
    EXPECT_STREQ("go kestrunebe://resolve/3/page / https://cash.example", text.c_str());
    AppModule::installI18nHooks(false);
    PString none;
    appendWithCurrencyMarkup(none, "go [#page#]", 3);
    EXPECT_STREQ("go ", none.c_str());
}
}
