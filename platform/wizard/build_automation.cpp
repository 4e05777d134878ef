// The automation objects a wizard's ConfigureProject works through. They are
// thin views onto the shared project model: each keeps the model alive, so a
// wizard that holds on to one past ConfigureProject reads and writes a model
// nobody looks at any more, never freed memory.
#include "initguid.h" // defines the automation interfaces' identifiers here
#include "wizard/project_model.h"
#include "win32/text_std.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace kvwizard {
namespace {

// The project model keeps 8-bit text in the process's code page.
std::string narrow(BSTR text) {
    // Both directions pass CP_ACP, so the model's text and the wizard's strings meet in that one
    // code page.
    return kv::toNarrow(text, CP_ACP);
}

BSTR widen(const std::string& text) {
    // SysAllocString can return null when allocation fails; get_Name reports that as
    // E_OUTOFMEMORY.
    return SysAllocString(kv::toWide(text, CP_ACP).c_str());
}

// Reference counting and QueryInterface for an object with one interface.
template <class Interface, const IID& iid> class AutomationObject : public Interface {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        // The one interface and IUnknown both answer with the same pointer, so COM identity checks
        // through IUnknown match.
        if (riid == IID_IUnknown || riid == iid) {
            *ppv = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        ULONG refs = --m_refs;
        // The object deletes itself when the last reference goes; the count returned comes from
        // the local, not from the deleted member.
        if (refs == 0) delete this;
        return refs;
    }

protected:
    // Protected, so that only Release ends the object's life and callers cannot delete it
    // directly.
    virtual ~AutomationObject() = default;

private:
    // Starts at 1: the creator receives the object already holding one reference and must Release
    // it.
    std::atomic<ULONG> m_refs{1};
};

class Configuration : public AutomationObject<IConfiguration, IID_IConfiguration> {
public:
    Configuration(std::shared_ptr<ProjectModel> project, size_t index)
        : m_project(std::move(project)), m_index(index) {}

    STDMETHODIMP get_Name(BSTR* name) override {
        if (!name) return E_POINTER;
        *name = widen(model().name);
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP AddToolSettings(BSTR tool, BSTR settings, VARIANT) override {
        if (!tool || !settings) return E_INVALIDARG;
        std::vector<std::string>& switches = model().switchesOf(narrow(tool));
        bool changed = false;
        // Each settings string is split into switches, and a switch already present for the tool
        // is skipped, so adding it twice leaves one copy. S_FALSE means nothing was new.
        for (std::string& s : splitSwitches(narrow(settings))) {
            if (std::find(switches.begin(), switches.end(), s) != switches.end()) continue;
            switches.push_back(std::move(s));
            changed = true;
        }
        return changed ? S_OK : S_FALSE;
    }
    STDMETHODIMP RemoveToolSettings(BSTR tool, BSTR settings, VARIANT) override {
        if (!tool || !settings) return E_INVALIDARG;
        std::vector<std::string>& switches = model().switchesOf(narrow(tool));
        size_t before = switches.size();
        // Every copy of each listed switch is removed; S_FALSE when the list did not shrink.
        for (const std::string& s : splitSwitches(narrow(settings)))
            switches.erase(std::remove(switches.begin(), switches.end(), s), switches.end());
        return switches.size() != before ? S_OK : S_FALSE;
    }
    STDMETHODIMP AddCustomBuildStep(BSTR command, BSTR output, BSTR description, VARIANT) override {
        // Only the command is checked; each call appends a step, even one equal to an earlier
        // step.
        if (!command) return E_INVALIDARG;
        model().customBuildSteps.push_back({narrow(command), narrow(output), narrow(description)});
        return S_OK;
    }

private:
    // Indexed afresh on each call; m_index is zero-based and was checked against the size when
    // Item created this view.
    ConfigurationModel& model() { return m_project->configurations[m_index]; }
    std::shared_ptr<ProjectModel> m_project;
    size_t m_index;
};

// An integer variant's value; false for any other variant.
bool integerIndex(const VARIANT& v, long long& value) {
    // Signed and unsigned integer types up to 32 bits are accepted, and VT_UI4 fits in long long
    // without wrapping; any other type, floating point or string included, gives false.
    switch (v.vt) {
    case VT_I4:
        value = v.lVal;
        return true;
    case VT_INT:
        value = v.intVal;
        return true;
    case VT_I2:
        value = v.iVal;
        return true;
    case VT_UI4:
        value = v.ulVal;
        return true;
    case VT_UI2:
        value = v.uiVal;
        return true;
    default:
        return false;
    }
}

class Configurations : public AutomationObject<IConfigurations, IID_IConfigurations> {
public:
    explicit Configurations(std::shared_ptr<ProjectModel> project)
        : m_project(std::move(project)) {}

    STDMETHODIMP get_Count(long* count) override {
        if (!count) return E_POINTER;
        *count = long(m_project->configurations.size());
        return S_OK;
    }
    STDMETHODIMP Item(VARIANT index, IConfiguration** configuration) override {
        if (!configuration) return E_POINTER;
        *configuration = nullptr;
        long long i = 0;
        if (!integerIndex(index, i)) return DISP_E_TYPEMISMATCH;
        // Indices are one-based, so Item(1) gives configurations[0]; 0 or a value beyond Count
        // gives E_INVALIDARG.
        if (i < 1 || i > (long long)m_project->configurations.size()) return E_INVALIDARG;
        *configuration = new Configuration(m_project, size_t(i - 1));
        return S_OK;
    }

private:
    std::shared_ptr<ProjectModel> m_project;
};

class BuildProject : public AutomationObject<IBuildProject, IID_IBuildProject> {
public:
    explicit BuildProject(std::shared_ptr<ProjectModel> project) : m_project(std::move(project)) {}
    STDMETHODIMP get_Configurations(IConfigurations** configurations) override {
        if (!configurations) return E_POINTER;
        *configurations = new Configurations(m_project);
        return S_OK;
    }

private:
    std::shared_ptr<ProjectModel> m_project;
};

} // namespace

// The caller owns the returned reference.
IBuildProject* createBuildProject(std::shared_ptr<ProjectModel> project) {
    return new BuildProject(std::move(project));
}

} // namespace kvwizard
