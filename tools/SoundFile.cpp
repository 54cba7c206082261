/*
 * Connects libsndfile to JUCE streams through the library's virtual I/O callbacks. Opening wraps
 * one stream in a SoundFile and passes that object's address as user data, from which each
 * callback finds its stream again. The object stays on the heap and cannot be copied, so the
 * address holds while the handle is open. Failures at the end of writing come out of close(); the
 * destructor only releases the handle.
 */
#include "SoundFile.h"

#include <algorithm>
#include <climits>
#include <mutex>

namespace vantrel::render
{

namespace
{
    // The library says why an open failed through a global it shares
    // between threads: opens wait for each other, so each reads its own.
    std::mutex opening;

    // Turns a C-style seek into an absolute position: with a length of 100, an offset of -10 from
    // SEEK_END gives 90.
    juce::int64 seekTarget (sf_count_t offset, int whence, juce::int64 position, juce::int64 length)
    {
        return offset + (whence == SEEK_CUR ? position : whence == SEEK_END ? length : 0);
    }

    std::string lowercaseSentence (const char* text)
    {
        auto sentence = juce::String (text).trim().trimCharactersAtEnd (".");
        return sentence.substring (0, 1).toLowerCase().toStdString() + sentence.substring (1).toStdString();
    }
}

SF_VIRTUAL_IO SoundFile::readingIo()
{
    // Static, so that the callbacks reach it without a capture: only a lambda that captures
    // nothing converts to a C function pointer.
    static const auto in = [] (void* user) -> juce::InputStream& { return *static_cast<SoundFile*> (user)->input; };
    SF_VIRTUAL_IO io {};
    io.get_filelen = [] (void* user) -> sf_count_t { return in (user).getTotalLength(); };
    io.seek = [] (sf_count_t offset, int whence, void* user) -> sf_count_t
    {
        auto& stream = in (user);
        stream.setPosition (seekTarget (offset, whence, stream.getPosition(), stream.getTotalLength()));
        return stream.getPosition();
    };
    io.read = [] (void* destination, sf_count_t count, void* user) -> sf_count_t
    {
        // The stream takes its count as an int, hence the limit; a negative result is passed on as
        // 0 bytes read.
        return std::max (in (user).read (destination, (int) std::min<sf_count_t> (count, INT_MAX)), 0);
    };
    io.tell = [] (void* user) -> sf_count_t { return in (user).getPosition(); };
    return io;
}

SF_VIRTUAL_IO SoundFile::writingIo()
{
    static const auto self = [] (void* user) -> SoundFile& { return *static_cast<SoundFile*> (user); };
    SF_VIRTUAL_IO io {};
    io.get_filelen = [] (void* user) -> sf_count_t { return self (user).outputLength; };
    io.seek = [] (sf_count_t offset, int whence, void* user) -> sf_count_t
    {
        auto& out = *self (user).output;
        out.setPosition (seekTarget (offset, whence, out.getPosition(), self (user).outputLength));
        return out.getPosition();
    };
    io.read = [] (void*, sf_count_t, void*) -> sf_count_t { return 0; };   // an encoder only writes
    io.write = [] (const void* data, sf_count_t count, void* user) -> sf_count_t
    {
        auto& file = self (user);
        if (! file.output->write (data, (size_t) count))
            return 0;
        // An encoder may go back to rewrite its header, so the length never shrinks: after 1000
        // bytes, 44 rewritten at the start leave it at 1000.
        file.outputLength = std::max<sf_count_t> (file.outputLength, file.output->getPosition());
        return count;
    };
    io.tell = [] (void* user) -> sf_count_t { return self (user).output->getPosition(); };
    return io;
}

SoundFile::SoundFile (std::unique_ptr<juce::InputStream> in, std::unique_ptr<WritableFile> out)
    : input (std::move (in)), output (std::move (out))
{
}

SoundFile::~SoundFile()
{
    if (file != nullptr)
        sf_close (file);
}

SoundFile::Opened SoundFile::open (std::unique_ptr<SoundFile> sound, SF_VIRTUAL_IO io, int mode)
{
    const std::lock_guard lock (opening);
    sound->file = sf_open_virtual (&io, mode, &sound->format, sound.get());
    if (sound->file == nullptr)
        return { nullptr, lowercaseSentence (sf_strerror (nullptr)), sf_error (nullptr) };
    return { std::move (sound), {}, SF_ERR_NO_ERROR };
}

SoundFile::Opened SoundFile::openToRead (std::unique_ptr<juce::InputStream> stream)
{
    return open (std::unique_ptr<SoundFile> (new SoundFile (std::move (stream), nullptr)), readingIo(), SFM_READ);
}

SoundFile::Opened SoundFile::openToWrite (std::unique_ptr<WritableFile> stream, SF_INFO info)
{
    std::unique_ptr<SoundFile> sound (new SoundFile (nullptr, std::move (stream)));
    // Set before the open, because the library takes the wanted format from here when writing;
    // when reading it fills the field in.
    sound->format = info;
    return open (std::move (sound), writingIo(), SFM_WRITE);
}

std::string SoundFile::close()
{
    const int error = sf_close (file);
    // Cleared so that the destructor does not close the handle a second time.
    file = nullptr;
    if (error != SF_ERR_NO_ERROR)
        return lowercaseSentence (sf_error_number (error));
    if (output != nullptr)
    {
        output->flush();   // what is still buffered can fail too
        if (const auto status = output->getStatus(); status.failed())
            return lowercaseSentence (status.getErrorMessage().toRawUTF8());
    }
    return {};
}

} // namespace vantrel::render
