// What each kind of setting means in the Linux build.
#include "linux_mapping.h"

#include <gtest/gtest.h>

using namespace kvwizard;

namespace {

TEST(LinuxMapping, SwitchesMapToTheirLinuxMeaningOrAreIgnored) {
    struct Case {
        const char *tool, *setting;
        Effect effect;
        const char* value;
    } cases[] = {
        {"cl.exe", "/D \"_DEBUG\"", Effect::Define, "_DEBUG"},
        {"cl.exe", "/D \"LEVEL=3\"", Effect::Define, "LEVEL=3"},
        {"cl.exe", "/D \"WIN32\"", Effect::Ignored, ""},
        {"cl.exe", "/D \"_WIN32_WINNT=0x400\"", Effect::Ignored, ""},
        {"cl.exe", "/D \"_MBCS\"", Effect::Ignored, ""},
        {"cl.exe", "/I C:\\DXSDK\\Samples\\C++\\DirectShow\\BaseClasses\\", Effect::Ignored, ""},
        {"cl.exe", "/O2", Effect::Ignored, ""},
        {"rc.exe", "/d \"NDEBUG\"", Effect::ResourceDefine, "NDEBUG"},
        {"rc.exe", "/d \"_AFXDLL\"", Effect::Ignored, ""},
        {"rc.exe", "/l 0x409", Effect::Ignored, ""},
        {"link.exe", "C:\\DXSDK\\Samples\\C++\\DirectShow\\BaseClasses\\Debug\\strmbasd.lib",
         Effect::LinkLibrary, "Kelvane::strmbase"},
        {"link.exe", "qvlibd.lib", Effect::LinkLibrary, "Kelvane::qvlib"},
        {"link.exe", "Quartz.lib", Effect::LinkLibrary, "Kelvane::kvmedia"},
        {"link.exe", "ole32.lib", Effect::LinkLibrary, "Kelvane::kvcom"},
        {"link.exe", "odbc32.lib", Effect::Ignored, ""},
        {"link.exe", "/out:\"Debug\\Scanner.ax\"", Effect::OutputName, "Scanner.ax"},
        {"link.exe", "/def:\".\\Scanner.def\"", Effect::ModuleDefinition, "Scanner.def"},
        {"link.exe", "/implib:\"Debug\\Scanner.lib\"", Effect::Ignored, ""},
        {"link.exe", "/entry:\"DllEntryPoint@12\"", Effect::Ignored, ""},
        {"link.exe", "/incremental:yes", Effect::Ignored, ""},
        {"bscmake.exe", "/nologo", Effect::Ignored, ""},
    };
    for (const Case& c : cases) {
        SwitchEffect e = interpretSwitch(c.tool, c.setting);
        EXPECT_EQ(e.effect, c.effect) << c.tool << " " << c.setting;
        EXPECT_EQ(e.value, c.value) << c.tool << " " << c.setting;
        EXPECT_FALSE(e.note.empty()) << c.setting;
    }
}

// The build's paths reach the shell as variables the step sets, quoted
// where the line leaves them bare, so that a path holding '$' or a space is
// never read by the shell as part of the line.
TEST(LinuxMapping, BuildStepCommandsBecomeShellLinesThatNameThePathsByVariable) {
    const struct {
        const char* command;
        const char* line;
    } cases[] = {
        {"regsvr32 /c \"$(TargetPath)\" ",
         "\\\"\\$KELVANE_REGSVR32\\\" /c \\\"\\$KELVANE_TARGET_PATH\\\""},
        {"echo regsvr32 exec. time > \"$(OutDir)\\regsvr32.trg\"",
         "echo regsvr32 exec. time > \\\"\\$KELVANE_OUT_DIR/regsvr32.trg\\\""},
        {"copy $(TargetPath) $(ProjDir)\\$(TargetName).bak",
         "copy \\\"\\$KELVANE_TARGET_PATH\\\" \\\"\\$KELVANE_PROJECT_DIR\\\"/"
         "\\\"\\$KELVANE_TARGET_NAME\\\".bak"},
        // A "$" that is not a known build variable stays literal for CMake.
        {"echo $HOME $(Unknown)", "echo \\$HOME \\$(Unknown)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shellCommand(c.command, "Scanner"), c.line) << c.command;
    EXPECT_EQ(cmakePath("$(OutDir)\\regsvr32.trg", "T"),
              "${CMAKE_CURRENT_BINARY_DIR}/regsvr32.trg");
}

} // namespace
