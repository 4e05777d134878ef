// The platform's built-in filters. Each one lives in kvmedia and adds itself
// to this table from a static initialiser; the table makes it
//   - creatable by class identifier (kvmedia's DllGetClassObject serves it),
//   - listed in its device category (by default the registered-filter
//     category) with its friendly name, and
//   - a candidate for intelligent connection with its merit and registered
//     pins and types,
// all without any registry entry: a fresh machine works with an empty one.
//
//   static const AMOVIESETUP_FILTER sudTee = {&CLSID_InfTee, L"Infinite Pin Tee Filter",
//                                             MERIT_DO_NOT_USE, 2, sudTeePins};
//   static kv::media::BuiltinFilterRegistration regTee(&sudTee, CTee::CreateInstance);
//
// The setup data must have static storage duration (it is referenced, not copied).
#pragma once
#include "streams.h"
#include <vector>

namespace kv::media {

struct BuiltinFilter {
    const AMOVIESETUP_FILTER* setup; // class, friendly name, merit, pins
    LPFNNewCOMObject create;
    const CLSID* category; // device category it is listed in
};

void registerBuiltinFilter(const AMOVIESETUP_FILTER* setup, LPFNNewCOMObject create,
                           const CLSID* category = &CLSID_LegacyAmFilterCategory);
// A snapshot of the table in registration order.
std::vector<BuiltinFilter> builtinFilters();
// The entry of a class; false when the class is not built in.
bool findBuiltinFilter(REFCLSID clsid, BuiltinFilter* entry);

struct BuiltinFilterRegistration {
    BuiltinFilterRegistration(const AMOVIESETUP_FILTER* setup, LPFNNewCOMObject create,
                              const CLSID* category = &CLSID_LegacyAmFilterCategory) {
        registerBuiltinFilter(setup, create, category);
    }
};

} // namespace kv::media
