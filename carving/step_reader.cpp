#include "carving/step_reader.h"

#include "core/global_app.h"

StepReader::StepReader(std::size_t steps, std::size_t bufferBytes, ReadStep read, bool ahead)
    : m_steps(steps), m_read(std::move(read))
{
    // The pages are first touched by the reads into them.
    for (auto& buffer : m_buffers)
        buffer = std::make_unique_for_overwrite<std::uint8_t[]>(bufferBytes);
    if (ahead && steps > 1)
        m_thread = std::thread([this] { readAll(); });
}

StepReader::~StepReader()
{
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void StepReader::readAll()
{
    for (std::size_t step = 0; step < m_steps; ++step) {
        {
            // Step k goes where step k - 2 was, once the loop took step k - 1.
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_quit || step < 2 || step <= m_taken; });
            if (m_quit)
                return;
        }
        const bool whole = m_read(step, m_buffers[step % 2].get());
        {
            const std::lock_guard lock(m_mutex);
            m_whole[step % 2] = whole;
            m_readCount = step + 1;
        }
        m_changed.notify_all();
    }
}

StepReader::Step StepReader::next()
{
    const std::size_t step = m_taken;
    if (step >= m_steps)
        return {};
    if (!m_thread.joinable()) {
        ++m_taken;
        std::uint8_t* buffer = m_buffers[step % 2].get();
        return {buffer, m_read(step, buffer)};
    }
    std::unique_lock lock(m_mutex);
    m_taken = step + 1;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_readCount > step; });
    return {m_buffers[step % 2].get(), m_whole[step % 2]};
}

bool StepReader::ReadsAheadOn(DriveId drive)
{
    return drive != kVirtualRaidDriveId && GlobalAppInstance().raid.RaidSourceActive.load() == 0;
}
