/*
 * Runs one installer hand-off at a time for the update calls: a start fills event_ and process_,
 * polling reads both, and closeHandles empties them. A poll before a successful start or after a
 * release therefore answers "idle". The installer file is opened once, and that same handle serves
 * the hash, the signer check and the launch, so the steps share one open file. Results go back as
 * short texts, with the failed step and the system's error code where there is one.
 */
#include "update_channel.h"

#include "host_text.h"

namespace torvel::host {

namespace {

// A text field of the call's map; "" when it is missing or not a text.
std::string textField(const channel::Value &arguments, std::string_view key)
{
    const channel::Value *v = arguments.find(key);
    const std::string *text = v ? v->get<std::string>() : nullptr;
    return text ? *text : std::string();
}

// A text field that must be valid UTF-8 (else it reads as "").
std::u16string strictField(const channel::Value &arguments, std::string_view key)
{
    return utf8ToUtf16Strict(textField(arguments, key)).value_or(std::u16string());
}

// Counts UTF-16 units, or bytes when the text is not valid UTF-8, so broken input still yields a
// length to compare.
std::size_t unitCount(const std::string &text)
{
    const auto units = utf8ToUtf16Strict(text);
    return units ? units->size() : text.size();
}

std::string asciiLower(std::string text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

std::string failed(std::string_view step, std::uint32_t code)
{
    return "failed:" + std::string(step) + "_" + std::to_string(code);
}

} // namespace

channel::MethodReply UpdateChannel::handleUpdateCall(const channel::MethodCall &call)
{
    using channel::MethodReply;
    if (call.method == "getInstallMode")
        return MethodReply::success(platform_.installMode());
    if (call.method == "runInstaller")
        return MethodReply::success(startInstaller(call.arguments));
    if (call.method == "pollInstaller")
        return MethodReply::success(pollInstallerState());
    if (call.method == "releaseInstaller") {
        closeHandles();
        return MethodReply::success({});
    }
    return MethodReply::notImplemented();
}

void UpdateChannel::closeHandles()
{
    // std::exchange empties the member before the platform is called, so a release followed by the
    // destructor closes nothing twice.
    if (process_ != noHandle)
        platform_.closeProcess(std::exchange(process_, noHandle));
    if (event_ != noHandle)
        platform_.closeEvent(std::exchange(event_, noHandle));
}

std::string UpdateChannel::startInstaller(const channel::Value &arguments)
{
    // The previous handles go first, so even a start refused for its arguments leaves the poll at
    // "idle".
    closeHandles();
    const std::u16string path = strictField(arguments, "path");
    const std::u16string parameters = strictField(arguments, "args");
    const std::u16string event = strictField(arguments, "event");
    const std::string sha256 = textField(arguments, "sha256");
    const std::string signerSha256 = textField(arguments, "signerSha256");

    if (path.empty() || unitCount(sha256) != 64)
        return "failed:bad_args";
    const std::string eventName = utf16ToUtf8(event);
    // A missing or malformed event reads as empty and fails the prefix test. Passing it guarantees
    // the backslash that the substr below searches for.
    if (event.size() > maxEventUnits || !eventName.starts_with(eventPrefix))
        return "failed:bad_event";

    // The event's name on this system drops the namespace ("Local\").
    const OsResult created = platform_.createEvent(eventName.substr(eventName.find('\\') + 1));
    if (created.handle == noHandle)
        return failed("event", created.error);
    event_ = created.handle;

    const std::string pathText = utf16ToUtf8(path);
    const OsResult file = platform_.openFile(pathText);
    if (file.handle == noHandle) {
        closeHandles();
        return failed("open", file.error);
    }
    const std::string digest = platform_.sha256(file.handle);
    // The digest comes in lower case, so a caller's "AB" must become "ab" to match. A file that
    // cannot be hashed ends as a mismatch too.
    if (digest.empty() || digest != asciiLower(sha256)) {
        platform_.closeFile(file.handle);
        closeHandles();
        return "hashMismatch";
    }
    if (!signerSha256.empty() && !platform_.signerMatches(file.handle, pathText, asciiLower(signerSha256))) {
        platform_.closeFile(file.handle);
        closeHandles();
        return "badSignature";
    }
    const OsResult process = platform_.launch(file.handle, pathText, utf16ToUtf8(parameters));
    platform_.closeFile(file.handle);
    if (process.handle == noHandle) {
        closeHandles();
        return failed("launch", process.error);
    }
    process_ = process.handle;
    return "started";
}

std::string UpdateChannel::pollInstallerState()
{
    if (event_ == noHandle || process_ == noHandle)
        return "idle";
    // Asked before the process, so an installer that signals and then ends counts as a hand-off.
    if (platform_.eventSignalled(event_))
        return "handoff";
    std::uint32_t exitCode = 0;
    if (platform_.processRunning(process_, exitCode))
        return "waiting";
    // Asked again because the installer may signal and end between the two tests above; without
    // this, that would read "exited:0".
    if (platform_.eventSignalled(event_))
        return "handoff";
    return "exited:" + std::to_string(exitCode);
}

} // namespace torvel::host
