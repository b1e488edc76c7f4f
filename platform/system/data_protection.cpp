/*
 * Turns a short text into marked hex and back, with a key file that is made the first time
 * something is sealed. ProtectUserData gets the key through UserKey, draws a new nonce and lays
 * out nonce, ciphertext and tag in one buffer before writing it as hex; UnprotectUserData takes
 * the same layout apart. Both leave the cipher work to RunCipher. The path of the key file is
 * shared state without a lock, so SetUserDataKeyPath must not run while another thread seals or
 * opens.
 */
#include "platform/system/data_protection.h"

#include "platform/system/random_bytes.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::string_view kMarker = "tvp1:";
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

std::string g_keyPath;

// Worked out anew on each call, so a changed path or environment counts from the next call on.
std::string KeyPath() { return g_keyPath.empty() ? DefaultUserDataKeyPath() : g_keyPath; }

bool ReadKey(const std::string& path, uint8_t key[kKeySize])
{
    // O_NOFOLLOW refuses a symbolic link as the key file. The checks below use the open
    // descriptor, so the file checked is the file read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    size_t got = 0;
    // A key that others may read is no protection: such a file is not used.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) == 0 && st.st_uid == ::getuid()) {
        // One read may deliver less than asked, hence the loop; end of file or an error leaves it
        // early.
        while (got < kKeySize) {
            const ssize_t n = ::read(fd, key + got, kKeySize - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
    }
    ::close(fd);
    // A shorter file fails here; of a longer one the first 32 bytes are the key.
    return got == kKeySize;
}

void MakeFolders(const std::string& path)
{
    // Starting at 1 skips the root's slash: "/a/b/key" makes "/a", then "/a/b". Results are
    // ignored because the folders usually exist; a real failure shows when the temporary file
    // cannot be opened.
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/')
            ::mkdir(path.substr(0, i).c_str(), 0700);
}

// The user's key, made on first use. Two programs making it at once: the second one reads the
// first one's file.
bool UserKey(uint8_t key[kKeySize])
{
    const std::string path = KeyPath();
    if (ReadKey(path, key))
        return true;
    MakeFolders(path);
    uint8_t fresh[kKeySize];
    if (!FillRandomBytes(fresh, sizeof fresh))
        return false;
    // The process id keeps two programs off each other's temporary file. It lies beside the key
    // because link() cannot cross file systems.
    const std::string temp = path + ".new" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    // The bytes are flushed to disk before the final name exists, so that a crash does not leave a
    // short key under it.
    const bool written = ::write(fd, fresh, sizeof fresh) == ssize_t(sizeof fresh) && ::fsync(fd) == 0;
    ::close(fd);
    // link() fails when a key exists already, so a key in use is never replaced.
    if (written)
        ::link(temp.c_str(), path.c_str());
    ::unlink(temp.c_str());
    // Read back rather than copied from fresh: if another program's link came first, its key is
    // the one to use.
    return ReadKey(path, key);
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Lower case only, as Hex writes it; -1 for anything else.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool FromHex(std::string_view text, std::vector<uint8_t>* out)
{
    if (text.size() % 2 != 0)
        return false;
    out->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = HexDigit(text[i]);
        const int lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // "3f" gives 3 << 4 | 15 = 63.
        out->push_back(uint8_t(hi << 4 | lo));
    }
    return true;
}

// Seals (encrypt true) or opens a buffer; tag is written or checked.
bool RunCipher(bool encrypt, const uint8_t key[kKeySize], const uint8_t nonce[kNonceSize], const uint8_t* in,
               size_t size, uint8_t* out, uint8_t tag[kTagSize])
{
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (ctx == nullptr)
        return false;
    int n = 0;
    int final = 0;
    // The nonce length is not set because 12 bytes is GCM's default.
    bool ok = EVP_CipherInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, nonce, encrypt ? 1 : 0) == 1;
    if (ok && size > 0)
        ok = EVP_CipherUpdate(ctx, out, &n, in, int(size)) == 1;
    // When opening, the expected tag must be in place before the final call, which compares it.
    if (ok && !encrypt)
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, int(kTagSize), tag) == 1;
    if (ok)
        ok = EVP_CipherFinal_ex(ctx, out + n, &final) == 1;
    // When sealing, the tag exists only after the final call.
    if (ok && encrypt)
        ok = EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, int(kTagSize), tag) == 1;
    EVP_CIPHER_CTX_free(ctx);
    return ok;
}

} // namespace

bool LooksProtected(std::string_view text) { return text.substr(0, kMarker.size()) == kMarker; }

bool ProtectUserData(std::string_view plain, std::string* out)
{
    out->clear();
    uint8_t key[kKeySize];
    uint8_t nonce[kNonceSize];
    // Texts over 1 MiB are refused before a key is made. Each call needs its own nonce: using one
    // twice under the same key breaks GCM's protection.
    if (plain.size() > (1u << 20) || !UserKey(key) || !FillRandomBytes(nonce, sizeof nonce))
        return false;
    // An 8-byte text takes 12 + 8 + 16 = 36 bytes, so 72 hex digits and 77 characters with the
    // marker.
    std::vector<uint8_t> sealed(kNonceSize + plain.size() + kTagSize);
    std::copy(nonce, nonce + kNonceSize, sealed.begin());
    const bool ok = RunCipher(true, key, nonce, reinterpret_cast<const uint8_t*>(plain.data()), plain.size(),
                              sealed.data() + kNonceSize, sealed.data() + kNonceSize + plain.size());
    if (ok)
        *out = std::string(kMarker) + Hex(sealed);
    return ok;
}

bool UnprotectUserData(std::string_view sealed, std::string* out)
{
    out->clear();
    std::vector<uint8_t> bytes;
    if (!LooksProtected(sealed) || !FromHex(sealed.substr(kMarker.size()), &bytes) ||
        bytes.size() < kNonceSize + kTagSize)
        return false;
    uint8_t key[kKeySize];
    // ReadKey, not UserKey: a newly made key could not open an existing value.
    if (!ReadKey(KeyPath(), key))
        return false;
    const size_t size = bytes.size() - kNonceSize - kTagSize;
    // The cipher writes text before the tag is checked, so it goes to a local string and reaches
    // out only on success.
    std::string plain(size, '\0');
    if (!RunCipher(false, key, bytes.data(), bytes.data() + kNonceSize, size, reinterpret_cast<uint8_t*>(plain.data()),
                   bytes.data() + kNonceSize + size))
        return false;
    *out = std::move(plain);
    return true;
}

void SetUserDataKeyPath(const std::string& path) { g_keyPath = path; }

std::string DefaultUserDataKeyPath()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    // A relative XDG_CONFIG_HOME is ignored. Without HOME the folder is "./.config", under the
    // current directory.
    if (config && config[0] == '/') {
        folder = config;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home && home[0] ? home : ".") + "/.config";
    }
    return folder + "/torvane/protection.key";
}
