/*
 * Follows the sign-in events of KelvoAuth and keeps one message stream for this device. When the
 * device is let in, the previous stream is dropped, a new one is opened on messages/<deviceId> and
 * the device is registered in the background; when the user is gone, the stream is closed.
 * Incoming messages pass through HandleOnMessage to MessageLines and on to the log. The
 * subscriptions and the stream id live in the current host's state, and Initialize sets them up.
 */
#include "cloud/KelvoMessaging.h"

#include "appservices/RichDevice.h"
#include "cloud/ClientJson.h"
#include "cloud/CloudConnection.h"
#include "cloud/KelvoAuth.h"
#include "platform/host/Host.h"
#include "platform/host/Log.h"

namespace Kelvo3D::Cloud {
namespace {

struct MessagingState {
    Platform::ScopedSubscription SignedIn;
    Platform::ScopedSubscription UserChanged;
    // 0 stands for no open stream.
    Platform::CloudChannel::SubscriptionId Stream = 0;
};

MessagingState& State() { return Platform::Host::Current().State<MessagingState>(); }

// Also runs when no stream is open, so Unsubscribe gets 0 then.
void StopListening() {
    MessagingState& state = State();
    CloudConnection::Unsubscribe(state.Stream);
    state.Stream = 0;
}

void HandleOnMessage(const Platform::CloudChange& change) {
    if (change.What != Platform::CloudChange::Kind::Message) return;
    for (const std::string& line : KelvoMessaging::MessageLines(change.Json)) Platform::Log::Info(line);
}

// Both strings are taken by value, since Forget lets this run on after HandleOnDeviceSignedIn has
// returned and its locals are gone.
Platform::Task<void> Register(std::string token, std::string deviceId) {
    const auto reply = co_await CloudConnection::Call(CloudConnection::Request(
        "POST", "/v1/messaging/register", token, JsonFields().Text("deviceUniqueIdentifier", deviceId).Finish()));
    const auto body = ParseReplyObject(reply.Json);
    if (reply.Ok() && body && TextField(*body, "registrationToken")) Platform::Log::Info("Received Registration Token");
}

void HandleOnDeviceSignedIn() {
    // Comes first because Stream holds a single id: a repeated sign-in would otherwise overwrite
    // it and leave the older stream with no way to close it.
    StopListening();
    const std::string deviceId = AppServices::RichDevice::UniqueId();
    if (deviceId.empty()) return;
    State().Stream = CloudConnection::Subscribe("messages/" + deviceId, KelvoAuth::SessionToken(), HandleOnMessage);
    Platform::Forget(Register(KelvoAuth::SessionToken(), deviceId), "push registration");
}

}  // namespace

void KelvoMessaging::Initialize() {
    MessagingState& state = State();
    state.SignedIn = KelvoAuth::OnDeviceSignedIn().SubscribeScoped(HandleOnDeviceSignedIn);
    state.UserChanged = KelvoAuth::OnUserChanged().SubscribeScoped([] {
        // A change to another user keeps the stream until the next device sign-in replaces it.
        if (!KelvoAuth::User()) StopListening();
    });
}

std::vector<std::string> KelvoMessaging::MessageLines(std::string_view messageJson) {
    std::vector<std::string> lines{"Received a new message"};
    const auto message = ParseReplyObject(messageJson);
    if (!message) return lines;
    if (message->HasMember("notification") && (*message)["notification"].IsObject()) {
        const auto& notification = (*message)["notification"];
        // Title and body lines appear even when the fields are missing, whereas an empty "from" or
        // "link" gives no line.
        lines.push_back("title: " + TextField(notification, "title").value_or(""));
        lines.push_back("body: " + TextField(notification, "body").value_or(""));
    }
    if (const auto from = TextField(*message, "from"); from && !from->empty()) lines.push_back("from: " + *from);
    if (const auto link = TextField(*message, "link"); link && !link->empty()) lines.push_back("link: " + *link);
    if (message->HasMember("data") && (*message)["data"].IsObject() && !(*message)["data"].ObjectEmpty()) {
        lines.emplace_back("data:");
        for (const auto& entry : (*message)["data"].GetObject()) {
            // Values that are not strings are shown as empty: {"n": 5} becomes "  n: ".
            const std::string value = entry.value.IsString() ? entry.value.GetString() : std::string();
            lines.push_back("  " + std::string(entry.name.GetString()) + ": " + value);
        }
    }
    return lines;
}

}  // namespace Kelvo3D::Cloud
