// The running copy's side of the request a later copy sends, on any bytes
// cut into any pieces. A request it acts on names a show command it knows
// and a caption a window can have, and reads the same when written out
// again; a request for any window the running copy names in its greeting is
// understood, and none is ever misread; the decision depends on the bytes
// received by then, not on how they were cut, and is never taken back; and
// whatever a stranger sent, the next conversation is answered. The later
// copy's side likewise: a greeting reads back as the captions a request can
// name, and what any bytes give does not depend on how they were cut.

#include "fuzz_check.h"
#include "platform/greeting.h"
#include "platform/show_request.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using State = ShowRequestReader::State;

void CheckUnderstood(const ShowRequest& request)
{
    std::string line = FormatShowRequest(request);
    ShowRequestReader reader;
    State state = reader.Take(line);
    if (!CanAskFor(request.caption)) {
        FUZZ_CHECK(state != State::Ready || reader.Request() == request);
        return;
    }
    FUZZ_CHECK(ParseShowRequest(std::string_view(line).substr(0, line.size() - 1)) == request);
    FUZZ_CHECK(state == State::Ready && reader.Request() == request);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider provider(data, size);

    // A request as a later copy writes it, for a window caption it was given.
    ShowRequest wanted;
    wanted.showCommand = provider.ConsumeIntegralInRange(0, kMostShowCommand);
    wanted.focus = provider.ConsumeBool();
    wanted.caption = provider.ConsumeRandomLengthString(2 * kMostRequestBytes);
    CheckUnderstood(wanted);
    if (!CanAskFor(wanted.caption))
        wanted.caption = "Linkweir";

    std::vector<size_t> cuts;
    for (int i = provider.ConsumeIntegralInRange(0, 8); i > 0; --i)
        cuts.push_back(provider.ConsumeIntegralInRange<size_t>(1, 2 * kMostRequestBytes));
    std::string stream = provider.ConsumeRemainingBytesAsString();

    if (auto line = ParseShowRequest(std::string_view(stream).substr(0, stream.find('\n')))) {
        FUZZ_CHECK(line->showCommand >= 0 && line->showCommand <= kMostShowCommand);
        FUZZ_CHECK(!line->caption.empty() && line->caption.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
        CheckUnderstood(*line);
    }

    // The stranger's bytes in pieces: the state after each piece is what
    // all the bytes so far give at once.
    ShowRequestReader reader;
    std::string_view rest = stream;
    size_t received = 0;
    for (size_t i = 0; !rest.empty(); ++i) {
        size_t piece = i < cuts.size() ? std::min(cuts[i], rest.size()) : rest.size();
        State state = reader.Take(rest.substr(0, piece));
        rest.remove_prefix(piece);
        received += piece;
        ShowRequestReader whole;
        FUZZ_CHECK(whole.Take(std::string_view(stream).substr(0, received)) == state);
        if (state == State::Ready)
            FUZZ_CHECK(reader.Request() == whole.Request());
        if (state != State::Waiting) {
            FUZZ_CHECK(reader.Take(rest) == state && reader.Take("\n") == state);
            break;
        }
    }

    ShowRequestReader next;
    FUZZ_CHECK(next.Take(FormatShowRequest(wanted)) == State::Ready && next.Request() == wanted);

    const std::string greetingLine = "linkweir-windows 1\n";
    std::vector<std::string> captions { wanted.caption };
    for (size_t at = 0; at < stream.size() && captions.size() < 4; at += 7)
        captions.push_back(stream.substr(at, 7));
    GreetingReader greeted(greetingLine);
    FUZZ_CHECK(greeted.Take(Greeting(greetingLine, captions)) == GreetingReader::State::Greeted);
    std::vector<std::string> nameable;
    for (const std::string& caption : captions) {
        if (CanAskFor(caption))
            nameable.push_back(caption);
    }
    FUZZ_CHECK(greeted.Captions() == nameable);

    GreetingReader whole(greetingLine);
    GreetingReader::State atOnce = whole.Take(stream);
    GreetingReader cut(greetingLine);
    GreetingReader::State state = GreetingReader::State::Waiting;
    rest = stream;
    for (size_t i = 0; !rest.empty(); ++i) {
        size_t piece = i < cuts.size() ? std::min(cuts[i], rest.size()) : rest.size();
        state = cut.Take(rest.substr(0, piece));
        rest.remove_prefix(piece);
    }
    FUZZ_CHECK(state == atOnce && cut.Captions() == whole.Captions() && cut.Answer() == whole.Answer());
    return 0;
}
