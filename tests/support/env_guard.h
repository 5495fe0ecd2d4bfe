#pragma once

#include <QByteArray>
#include <QString>

namespace vb::test {

// Sets or clears one environment variable for the lifetime of the guard, then restores what
// was there before.
class EnvGuard {
public:
    // A null value clears the variable.
    EnvGuard(const char *name, const char *value) : m_name(name)
    {
        m_had = qEnvironmentVariableIsSet(name);
        m_old = qgetenv(name);
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    // With `set` false the variable is cleared.
    EnvGuard(const char *name, const QString &value, bool set = true)
        : EnvGuard(name, set ? value.toUtf8().constData() : nullptr)
    {
    }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    EnvGuard(const EnvGuard &) = delete;
    EnvGuard &operator=(const EnvGuard &) = delete;

private:
    const char *m_name;
    QByteArray m_old;
    bool m_had = false;
};

} // namespace vb::test
