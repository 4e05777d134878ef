// The build automation objects: indices, switch lists, custom build steps.
#include "wizard/project_model.h"

#include <gtest/gtest.h>

using namespace kvwizard;

namespace {

// Owns a BSTR until the end of the full expression, so each temporary argument is freed after the
// call it was passed to.
class Bstr {
public:
    explicit Bstr(const wchar_t* text) : m_text(SysAllocString(text)) {}
    ~Bstr() { SysFreeString(m_text); }
    // The implicit conversion lets a temporary stand where a BSTR parameter is expected.
    operator BSTR() const { return m_text; }

private:
    BSTR m_text;
};

// The value always goes into lVal, whatever tag is given.
VARIANT integer(VARTYPE type, long value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = type;
    v.lVal = value;
    return v;
}

class BuildAutomationTest : public ::testing::Test {
protected:
    // Each test builds a model with the application's default configurations and automation
    // objects over it; the collection is fetched once and released in TearDown.
    void SetUp() override {
        model = std::make_shared<ProjectModel>();
        model->configurations = defaultConfigurations(ProjectKind::Application);
        project = createBuildProject(model);
        ASSERT_EQ(project->get_Configurations(&configurations), S_OK);
    }
    void TearDown() override {
        configurations->Release();
        project->Release();
    }
    // Fetches a configuration by one-based index; the caller must Release it.
    IConfiguration* item(long index) {
        IConfiguration* c = nullptr;
        EXPECT_EQ(configurations->Item(integer(VT_I4, index), &c), S_OK);
        return c;
    }
    std::shared_ptr<ProjectModel> model;
    IBuildProject* project = nullptr;
    IConfigurations* configurations = nullptr;
};

TEST(SplitSwitches, KeepsQuotedTextAndSwitchArgumentsTogether) {
    // Whitespace separates entries except inside quotes and between a switch and its argument, so
    // /D "_MBCS" and /I with its path stay one entry each.
    EXPECT_EQ(splitSwitches(" /nologo /D \"_MBCS\"  /I C:\\DX\\Base\\ /Yu\"stdafx.h\" a.lib "),
              (std::vector<std::string>{"/nologo", "/D \"_MBCS\"", "/I C:\\DX\\Base\\",
                                        "/Yu\"stdafx.h\"", "a.lib"}));
    EXPECT_EQ(splitSwitches("/out:\"Debug\\My App.ax\" /def:\".\\x.def\""),
              (std::vector<std::string>{"/out:\"Debug\\My App.ax\"", "/def:\".\\x.def\""}));
    // Blank input gives no entries.
    EXPECT_TRUE(splitSwitches("   ").empty());
}

TEST_F(BuildAutomationTest, TwoConfigurationsExactlyOneNamedDebug) {
    long count = 0;
    ASSERT_EQ(configurations->get_Count(&count), S_OK);
    ASSERT_EQ(count, 2);
    int debugNames = 0;
    // Collection indices run from 1 to count inclusive.
    for (long i = 1; i <= count; ++i) {
        IConfiguration* c = item(i);
        BSTR name = nullptr;
        ASSERT_EQ(c->get_Name(&name), S_OK);
        // get_Name hands the string to the caller, which is why each name is freed after the
        // check.
        if (std::wcsstr(name, L"Debug")) ++debugNames;
        SysFreeString(name);
        c->Release();
    }
    EXPECT_EQ(debugNames, 1);
}

TEST_F(BuildAutomationTest, IndexIsOneBasedIntegerVariant) {
    // The non-null starting value proves that a failed Item clears its out pointer.
    IConfiguration* c = reinterpret_cast<IConfiguration*>(1);
    EXPECT_EQ(configurations->Item(integer(VT_I4, 0), &c), E_INVALIDARG);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(configurations->Item(integer(VT_I4, 3), &c), E_INVALIDARG);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = nullptr;
    // A string index is a type mismatch, not a lookup by name.
    EXPECT_EQ(configurations->Item(text, &c), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(configurations->Item(integer(VT_I4, 1), nullptr), E_POINTER);
    // A VT_I2 index is accepted just like VT_I4.
    ASSERT_EQ(configurations->Item(integer(VT_I2, 2), &c), S_OK);
    c->Release();
}

TEST_F(BuildAutomationTest, AddAppendsNewSwitchesRemoveDropsPresentOnes) {
    IConfiguration* c = item(1);
    VARIANT reserved = integer(VT_I4, 1);
    // A reference into the model, so the changes made by the automation calls show through it
    // directly.
    const std::vector<std::string>& cl = model->configurations[0].switchesOf("cl.exe");
    size_t before = cl.size();

    EXPECT_EQ(c->AddToolSettings(Bstr(L"cl.exe"), Bstr(L"/D \"_WIN32_WINNT=0x400\""), reserved),
              S_OK);
    EXPECT_EQ(cl.back(), "/D \"_WIN32_WINNT=0x400\"");
    // _MBCS is already in the default cl.exe list, so adding it changes nothing and returns
    // S_FALSE.
    EXPECT_EQ(c->AddToolSettings(Bstr(L"cl.exe"), Bstr(L"/D \"_MBCS\""), reserved), S_FALSE);
    EXPECT_EQ(cl.size(), before + 1);

    EXPECT_EQ(c->RemoveToolSettings(Bstr(L"cl.exe"), Bstr(L"/D \"_AFXDLL\""), reserved), S_OK);
    EXPECT_EQ(std::count(cl.begin(), cl.end(), "/D \"_AFXDLL\""), 0);
    // _WINDLL is not in the application's list, so nothing is removed and S_FALSE comes back.
    EXPECT_EQ(c->RemoveToolSettings(Bstr(L"cl.exe"), Bstr(L"/D \"_WINDLL\""), reserved), S_FALSE);
    EXPECT_EQ(cl.size(), before);

    // A tool not seen before gets a list of its own; the other configuration is untouched.
    EXPECT_EQ(c->AddToolSettings(Bstr(L"midl.exe"), Bstr(L"/nologo"), reserved), S_OK);
    EXPECT_EQ(model->configurations[0].findSwitches("midl.exe")->size(), 1u);
    EXPECT_EQ(model->configurations[1].findSwitches("midl.exe"), nullptr);

    // The step keeps its embedded newline and stores the third argument as its description.
    EXPECT_EQ(c->AddCustomBuildStep(Bstr(L"a\nb"), Bstr(L"out"), Bstr(L"Step"), reserved), S_OK);
    ASSERT_EQ(model->configurations[0].customBuildSteps.size(), 1u);
    EXPECT_EQ(model->configurations[0].customBuildSteps[0].command, "a\nb");
    EXPECT_EQ(model->configurations[0].customBuildSteps[0].description, "Step");
    c->Release();
}

TEST_F(BuildAutomationTest, ObjectsKeepTheModelAliveAfterTheHostLetsGo) {
    IConfiguration* c = item(2);
    // With the test's own reference dropped, the configuration object alone must keep the model
    // readable.
    model.reset();
    BSTR name = nullptr;
    ASSERT_EQ(c->get_Name(&name), S_OK);
    EXPECT_STREQ(name, L"Win32 Release");
    SysFreeString(name);
    c->Release();
}

} // namespace
