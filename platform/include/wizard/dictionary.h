// The macro dictionary of the wizard host: project-name entries filled by the
// host, the wizard's own keys, read by template expansion.
#pragma once
#include <map>
#include <string>

class CWizardDictionary {
public:
    // Missing keys are created empty, as in the usual map-of-strings idiom.
    std::string& operator[](const std::string& key) { return m_entries[key]; }
    void SetAt(const std::string& key, const std::string& value) { m_entries[key] = value; }
    bool Lookup(const std::string& key, std::string& value) const {
        auto it = m_entries.find(key);
        if (it == m_entries.end()) return false;
        value = it->second;
        return true;
    }
    bool RemoveKey(const std::string& key) { return m_entries.erase(key) > 0; }
    void RemoveAll() { m_entries.clear(); }
    size_t GetCount() const { return m_entries.size(); }
    const std::map<std::string, std::string>& entries() const { return m_entries; }

private:
    std::map<std::string, std::string> m_entries;
};
