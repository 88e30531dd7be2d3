/*
 * Delivers a finished message through libcurl in one blocking call. Send checks the settings and
 * addresses, builds the recipient list, sets the options on a fresh handle and performs the
 * transfer, during which libcurl pulls the text through ReadUpload. Failures it detects come back
 * as an SmtpResult with a text, which Describe words for libcurl's codes. Apart from the one-time
 * library set-up, nothing is shared between sends.
 */
#include "platform/mail/SmtpSender.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/mail/MailAddress.h"

namespace Kelvo3D::Platform {
namespace {

void GlobalInit() {
    // curl_global_init is not thread-safe itself; once per process is all it asks.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The host is pasted into a URL, so characters with a meaning there, such as '/', '@' or ':', are
// refused outside brackets. "[::1]" passes, while "[]" and a bare "::1" do not. Only the
// characters are checked, not whether the name exists.
bool IsValidHost(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    if (host.front() == '[')
        return host.back() == ']' && host.size() > 2 &&
               std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
                   return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
               });
    return std::all_of(host.begin(), host.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
    });
}

// Holds a reference, so the message must outlive the transfer.
struct Upload {
    const std::string& Text;
    std::size_t Offset = 0;
};

// libcurl calls this until the text is used up. Offset never passes the end of Text, so the
// subtraction cannot wrap. With room for 65536 bytes, a 100000-byte message goes out as 65536 and
// 34464; after that the length is 0, which libcurl reads as the end.
std::size_t ReadUpload(char* buffer, std::size_t size, std::size_t count, void* user) {
    auto& upload = *static_cast<Upload*>(user);
    const std::size_t room = size * count;
    const std::size_t length = std::min(room, upload.Text.size() - upload.Offset);
    std::memcpy(buffer, upload.Text.data() + upload.Offset, length);
    upload.Offset += length;
    return length;
}

std::string Describe(CURLcode code, const char* details) {
    std::string what;
    switch (code) {
        case CURLE_USE_SSL_FAILED: what = "the relay does not offer STARTTLS"; break;
        case CURLE_PEER_FAILED_VERIFICATION: what = "the relay's certificate is not trusted for its name"; break;
        case CURLE_SSL_CACERT_BADFILE: what = "the CA file cannot be read"; break;
        case CURLE_LOGIN_DENIED: what = "the relay refused the sign-in"; break;
        case CURLE_COULDNT_RESOLVE_HOST: what = "the relay's host name is unknown"; break;
        case CURLE_COULDNT_CONNECT: what = "the relay cannot be reached"; break;
        case CURLE_OPERATION_TIMEDOUT: what = "the relay did not answer in time"; break;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING: what = "the relay closed the connection"; break;
        default: what = curl_easy_strerror(code); break;
    }
    // The buffer may stay empty for some errors; the brackets are added only when libcurl wrote
    // something more exact than the code.
    if (details && *details) what += std::string(" (") + details + ")";
    return what;
}

SmtpResult Failure(std::string error) { return {false, std::move(error)}; }

}  // namespace

SmtpResult SmtpSender::Send(const SmtpSettings& settings, const std::string& envelopeFrom,
                            const std::vector<std::string>& recipients, const std::string& message) {
    if (!IsValidHost(settings.Host)) return Failure("mail: the relay host '" + settings.Host + "' is not valid");
    if (settings.Port <= 0 || settings.Port > 65535)
        return Failure("mail: the relay port " + std::to_string(settings.Port) + " is not valid");
    if (!MailAddress::IsValid(envelopeFrom)) return Failure("mail: the sender address is not valid");
    if (recipients.empty()) return Failure("mail: no recipient");
    for (const std::string& to : recipients)
        if (!MailAddress::IsValid(to)) return Failure("mail: the recipient address is not valid");

    GlobalInit();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return Failure("mail: libcurl could not start a session");
    CURL* handle = curl.get();

    struct ListFree {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };
    // Declared outside the loop so that an early return frees the recipients gathered so far.
    std::unique_ptr<curl_slist, ListFree> rcpt;
    for (const std::string& to : recipients) {
        // On failure the append returns null and leaves the old list intact, still owned by
        // `rcpt`.
        curl_slist* grown = curl_slist_append(rcpt.get(), ("<" + to + ">").c_str());
        if (!grown) return Failure("mail: out of memory");
        (void)rcpt.release();
        // The release before this is needed because appending to a non-empty list returns the same
        // head: a reset alone would free the list just grown.
        rcpt.reset(grown);
    }

    const std::string url = "smtp://" + settings.Host + ":" + std::to_string(settings.Port);
    const std::string from = "<" + envelopeFrom + ">";
    // libcurl keeps only pointers to this, to the error buffer and to the recipient list, so all
    // three must live until the transfer is over.
    Upload upload{message};
    char details[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    // Limits the handle to SMTP, whatever the URL says.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp");
    // curl_easy_setopt is variadic and cannot convert its arguments, hence the casts to long and
    // curl_off_t and the L suffixes here and below.
    curl_easy_setopt(handle, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate matches the host name; VERIFYPEER alone only checks
    // who signed it.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.CaFile.empty()) {
        // CAINFO alone would replace the system bundle; the system's folder stays trusted beside it.
        curl_easy_setopt(handle, CURLOPT_CAINFO, settings.CaFile.c_str());
        // Uses the folder this libcurl was built with and falls back to a common Linux path when
        // it reports none.
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        const char* systemFolder = info && info->capath ? info->capath : "/etc/ssl/certs";
        curl_easy_setopt(handle, CURLOPT_CAPATH, systemFolder);
    }
    if (!settings.User.empty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, settings.User.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, settings.Password.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, rcpt.get());
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, &ReadUpload);
    curl_easy_setopt(handle, CURLOPT_READDATA, &upload);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(message.size()));
    // Makes libcurl send a mail; without it the read callback would not be used.
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    // Zero does not mean "at once" to libcurl: here it selects the built-in default, and for the
    // whole session below it means no limit.
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.ConnectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.Timeout.count()));
    // Sends run on worker threads: no signals for the resolver's time-outs.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, details);

    const CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) return Failure("mail: " + Describe(code, details));
    return {true, {}};
}

}  // namespace Kelvo3D::Platform
