// A property bag held in memory, for objects that describe themselves by
// named values (device monikers and the like).
#include "com_internal.h"
#include "com_object.h"

#include <vector>

namespace {

class MemoryPropertyBag final : public kvcom::ComObject<MemoryPropertyBag, IPropertyBag> {
public:
    ~MemoryPropertyBag() override {
        for (Property& p : properties_)
            VariantClear(&p.value);
    }
    void* findInterface(REFIID riid) {
        return riid == IID_IUnknown || riid == IID_IPropertyBag ? static_cast<IPropertyBag*>(this)
                                                                : nullptr;
    }

    // A caller that sets the variant's type beforehand gets the value in that
    // type; one that passes VT_EMPTY gets it as stored.
    STDMETHODIMP Read(LPCOLESTR name, VARIANT* var, IErrorLog*) override {
        if (!name || !var) return E_POINTER;
        const Property* p = find(name);
        if (!p) return E_INVALIDARG;
        if (var->vt == VT_EMPTY) return VariantCopy(var, &p->value);
        return VariantChangeType(var, &p->value, 0, var->vt);
    }
    STDMETHODIMP Write(LPCOLESTR name, VARIANT* var) override {
        if (!name || !var) return E_POINTER;
        VARIANT copy;
        VariantInit(&copy);
        HRESULT hr = VariantCopy(&copy, var);
        if (FAILED(hr)) return hr;
        if (Property* p = find(name)) {
            VariantClear(&p->value);
            p->value = copy;
            return S_OK;
        }
        try {
            properties_.push_back({name, copy});
        } catch (const std::bad_alloc&) {
            VariantClear(&copy);
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

private:
    struct Property {
        std::wstring name;
        VARIANT value;
    };
    Property* find(LPCOLESTR name) {
        for (Property& p : properties_)
            if (kvcom::equalsIgnoreCase(p.name, name)) return &p;
        return nullptr;
    }
    std::vector<Property> properties_;
};

} // namespace

extern "C" HRESULT KvCreateMemoryPropertyBag(IPropertyBag** bag) {
    if (!bag) return E_POINTER;
    *bag = kvcom::makeObject<MemoryPropertyBag>();
    return *bag ? S_OK : E_OUTOFMEMORY;
}
