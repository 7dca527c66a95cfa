#pragma once

// Signed preset packages: a manifest that lists every file of the package
// with its SHA-256 digest, signed with Ed25519 by a key the receiving side
// trusts. The verifier works only on the values handed to it: it reads no
// files and holds no keys.

#include "OvenquillCore/Base64.h"
#include "OvenquillCore/Json.h"
#include "OvenquillCore/Text.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ovenquill {

// Describes a package. `files` maps each relative path to its digest: "sha256-"
// and the standard Base64 (with padding) of the file's SHA-256.
struct PresetPackageManifest {
    int64_t formatVersion = 1;
    Text packageID;
    Text version;
    Text name;
    Text minimumAppVersion;
    Text presetFile;
    std::map<std::string, std::string> files;
    Text license;

    static PresetPackageManifest fromJson(const json::ObjectReader& r);
    void toJson(json::ObjectWriter& w) const;
    friend bool operator==(const PresetPackageManifest&, const PresetPackageManifest&) = default;
};

// The signature of a manifest. `signature` is the standard Base64 of the
// 64-byte Ed25519 signature over the manifest's exact bytes.
struct PresetSignatureEnvelope {
    std::string algorithm;  // only "Ed25519" is accepted
    std::string keyID;
    std::string signature;

    static PresetSignatureEnvelope fromJson(const json::ObjectReader& r);
    void toJson(json::ObjectWriter& w) const;
    friend bool operator==(const PresetSignatureEnvelope&, const PresetSignatureEnvelope&) = default;
};

// How far a preset is trusted.
class PresetTrust {
public:
    enum class Kind { verified, included, localUnsigned };

    static PresetTrust verified(std::string keyID) { return PresetTrust(Kind::verified, std::move(keyID)); }
    static PresetTrust included() { return PresetTrust(Kind::included, {}); }
    static PresetTrust localUnsigned() { return PresetTrust(Kind::localUnsigned, {}); }

    Kind kind() const { return kind_; }
    // The signing key's identifier; empty unless verified.
    const std::string& keyID() const { return keyID_; }

    friend bool operator==(const PresetTrust&, const PresetTrust&) = default;

private:
    PresetTrust(Kind kind, std::string keyID) : kind_(kind), keyID_(std::move(keyID)) {}
    Kind kind_;
    std::string keyID_;
};

class PresetSecurityError : public std::runtime_error {
public:
    enum class Kind { invalidDigest, unsafePath, unsupportedAlgorithm, unknownKey, invalidSignature };

    static PresetSecurityError invalidDigest(const std::string& path);
    static PresetSecurityError unsafePath(const std::string& path);
    static PresetSecurityError unsupportedAlgorithm();
    static PresetSecurityError unknownKey();
    static PresetSecurityError invalidSignature();

    Kind kind() const { return kind_; }
    // The path named by invalidDigest and unsafePath; empty otherwise.
    const std::string& path() const { return path_; }

private:
    PresetSecurityError(Kind kind, std::string path, const std::string& message)
        : std::runtime_error(message), kind_(kind), path_(std::move(path)) {}
    Kind kind_;
    std::string path_;
};

class PresetPackageVerifier {
public:
    // Trusted public keys: key identifier to the raw 32-byte Ed25519 key.
    using TrustedKeys = std::map<std::string, std::string>;
    // Package files: relative path, spelled as in the manifest, to contents.
    using Files = std::map<std::string, std::string>;

    // Checks, in order: the algorithm, the key, the signature over exactly
    // `canonicalManifestData`, that `manifest` is what those signed bytes
    // decode to, then every listed file's path and digest, and that no file
    // is left unlisted. Returns PresetTrust::verified with the envelope's key
    // identifier; throws PresetSecurityError otherwise.
    static PresetTrust verify(std::string_view canonicalManifestData, const PresetPackageManifest& manifest,
                              const PresetSignatureEnvelope& signature, const Files& files,
                              const TrustedKeys& trustedPublicKeys);

    // Throws PresetSecurityError::unsafePath when the path (backslashes read
    // as slashes) begins with "/", has a ".." component, or contains "://" or
    // a NUL character.
    static void validateRelativePath(const std::string& path);

    // "sha256-" and the Base64 of the SHA-256 of the bytes: a manifest digest.
    static std::string digest(std::string_view bytes);
};

}  // namespace ovenquill
