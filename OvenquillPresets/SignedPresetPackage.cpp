/*
 * Converts the manifest and signature records to and from JSON, and decides whether a set of files
 * is the one a known key signed. verify() works as a chain: the signature vouches for the manifest
 * bytes, those bytes for the parsed manifest, and the manifest's digests for the files. Each link
 * relies on the one before it, so the order matters. A failed check throws PresetSecurityError,
 * and a PresetTrust is returned only once all of them have passed.
 */
#include "OvenquillPresets/SignedPresetPackage.h"

#include "OvenquillCore/FileIntegrity.h"

#include <openssl/evp.h>

#include <memory>
#include <set>

namespace ovenquill {

// --- Records ---------------------------------------------------------------

PresetPackageManifest PresetPackageManifest::fromJson(const json::ObjectReader& r) {
    PresetPackageManifest m;
    m.formatVersion = r.required<int64_t>("formatVersion");
    m.packageID = r.required<Text>("packageID");
    m.version = r.required<Text>("version");
    m.name = r.required<Text>("name");
    m.minimumAppVersion = r.required<Text>("minimumAppVersion");
    m.presetFile = r.required<Text>("presetFile");
    json::Path filesPath = r.path().child("files");
    const json::Value* files = r.find("files");
    if (!files) json::failMissing(filesPath);
    if (!files->is_object()) json::failWrongKind(filesPath, "an object");
    for (const auto& [path, digest] : files->items()) {
        // Each digest is read with a path of its own, so a decoding error can point at the single
        // entry rather than at the whole object.
        m.files.emplace(path, json::Codec<std::string>::read(digest, filesPath.child(path)));
    }
    m.license = r.required<Text>("license");
    return m;
}

// The keys must stay the same as in fromJson. verify() checks the signature over the bytes it is
// handed, not over what this writes.
void PresetPackageManifest::toJson(json::ObjectWriter& w) const {
    w.set("formatVersion", formatVersion);
    w.set("packageID", packageID);
    w.set("version", version);
    w.set("name", name);
    w.set("minimumAppVersion", minimumAppVersion);
    w.set("presetFile", presetFile);
    w.set("files", files);
    w.set("license", license);
}

PresetSignatureEnvelope PresetSignatureEnvelope::fromJson(const json::ObjectReader& r) {
    // The values fill the members in declaration order. All three are strings, so a changed order
    // would still compile.
    return PresetSignatureEnvelope{
        r.required<std::string>("algorithm"),
        r.required<std::string>("keyID"),
        r.required<std::string>("signature"),
    };
}

void PresetSignatureEnvelope::toJson(json::ObjectWriter& w) const {
    w.set("algorithm", algorithm);
    w.set("keyID", keyID);
    w.set("signature", signature);
}

// --- Errors ----------------------------------------------------------------

PresetSecurityError PresetSecurityError::invalidDigest(const std::string& path) {
    return PresetSecurityError(Kind::invalidDigest, path, "The preset file digest does not match: " + path);
}

PresetSecurityError PresetSecurityError::unsafePath(const std::string& path) {
    return PresetSecurityError(Kind::unsafePath, path, "The preset contains an unsafe path: " + path);
}

PresetSecurityError PresetSecurityError::unsupportedAlgorithm() {
    return PresetSecurityError(Kind::unsupportedAlgorithm, {}, "The preset uses an unsupported signature algorithm.");
}

PresetSecurityError PresetSecurityError::unknownKey() {
    return PresetSecurityError(Kind::unknownKey, {}, "The preset was signed by an unknown key.");
}

PresetSecurityError PresetSecurityError::invalidSignature() {
    return PresetSecurityError(Kind::invalidSignature, {}, "The preset signature is invalid.");
}

// --- Verifier --------------------------------------------------------------

namespace {

// Lets unique_ptr release the OpenSSL object on every early return below.
struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Gives false for a mismatch and for any OpenSSL failure alike; verify() reports both as an
// invalid signature.
bool ed25519Verify(std::string_view publicKey, std::string_view signature, std::string_view message) {
    // The raw sizes Ed25519 fixes: a 32-byte key and a 64-byte signature.
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()), publicKey.size()));
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> context(EVP_MD_CTX_new());
    if (!context) return false;
    // The digest type stays null because Ed25519 does its own hashing; OpenSSL takes the whole
    // message in one call, with no update steps.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Only 1 means a match. Failures can be 0 or negative, so testing for non-zero would accept
    // some of them.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace

std::string PresetPackageVerifier::digest(std::string_view bytes) {
    // verify() compares this text whole, so the prefix and the Base64 form must match the
    // manifest's exactly.
    return "sha256-" + base64::encode(FileIntegrity::sha256Digest(bytes));
}

void PresetPackageVerifier::validateRelativePath(const std::string& path) {
    // The slashes are changed in a copy, so the error still names the path as it was given.
    std::string p = path;
    for (char& c : p) {
        if (c == '\\') c = '/';
    }
    bool unsafe =
        (!p.empty() && p.front() == '/') || p.find("://") != std::string::npos || p.find('\0') != std::string::npos;
    if (!unsafe) {
        std::size_t start = 0;
        while (start <= p.size()) {
            std::size_t end = p.find('/', start);
            if (end == std::string::npos) end = p.size();
            // Only a whole component equal to ".." counts: "a/../b" splits into "a", ".." and "b"
            // and is refused, while "a..b" passes.
            if (p.compare(start, end - start, "..") == 0 && end - start == 2) {
                unsafe = true;
                break;
            }
            start = end + 1;
        }
    }
    if (unsafe) throw PresetSecurityError::unsafePath(path);
}

PresetTrust PresetPackageVerifier::verify(std::string_view canonicalManifestData, const PresetPackageManifest& manifest,
                                          const PresetSignatureEnvelope& signature, const Files& files,
                                          const TrustedKeys& trustedPublicKeys) {
    if (signature.algorithm != "Ed25519") throw PresetSecurityError::unsupportedAlgorithm();
    auto key = trustedPublicKeys.find(signature.keyID);
    if (key == trustedPublicKeys.end()) throw PresetSecurityError::unknownKey();
    auto signatureBytes = base64::decode(signature.signature);
    // Text that is not valid Base64 is treated like a signature that does not match.
    if (!signatureBytes) throw PresetSecurityError::invalidSignature();
    if (!ed25519Verify(key->second, *signatureBytes, canonicalManifestData)) {
        throw PresetSecurityError::invalidSignature();
    }

    // The file list checked below must be the one that was signed: a manifest
    // that does not match the signed bytes is refused like a bad signature.
    try {
        if (json::decode<PresetPackageManifest>(canonicalManifestData) != manifest) {
            throw PresetSecurityError::invalidSignature();
        }
    } catch (const json::DecodingError&) {
        // Signed bytes that do not decode as a manifest end in the same error as a mismatch.
        throw PresetSecurityError::invalidSignature();
    }

    for (const auto& [path, expected] : manifest.files) {
        // Checked before the lookup, so an unsafe path is reported as such even when no file was
        // supplied for it.
        validateRelativePath(path);
        auto file = files.find(path);
        if (file == files.end()) throw PresetSecurityError::invalidDigest(path);
        if (digest(file->second) != expected) throw PresetSecurityError::invalidDigest(path);
    }
    // Every listed path has been found in `files` by now, so a different count can only mean extra
    // files: two listed and three supplied leaves one unlisted. The first extra in the map's
    // sorted order is the one named.
    if (files.size() != manifest.files.size()) {
        std::string extra = "unknown";
        for (const auto& [path, contents] : files) {
            if (!manifest.files.contains(path)) {
                extra = path;
                break;
            }
        }
        throw PresetSecurityError::invalidDigest(extra);
    }
    return PresetTrust::verified(signature.keyID);
}

}  // namespace ovenquill
