// Runs a test in UTC: recording times then read as the same numbers on any
// machine. The previous TZ comes back when the object goes.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace opticaltest {

class UtcZone {
public:
    UtcZone()
    {
        if (const char* tz = std::getenv("TZ"))
            m_old = tz, m_had = true;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    UtcZone(const UtcZone&) = delete;
    UtcZone& operator=(const UtcZone&) = delete;

private:
    std::string m_old;
    bool m_had = false;
};

} // namespace opticaltest
