/*
 * Exercises PresetPackageVerifier with packages signed on the spot by a fresh Ed25519 key. The
 * fixture's signedPackage builds a consistent package: digests go into the manifest, the manifest
 * is encoded to bytes, and those bytes are signed. The failure tests then change a part and state
 * which error verify must give. When the change is to a digest in the manifest, resign brings
 * bytes and signature back in line, so that the error comes from the changed entry. Separate tests
 * cover the base64 and digest helpers and the JSON form of the manifest and envelope.
 */
#include "OvenquillPresets/SignedPresetPackage.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <string>

namespace ovenquill {
namespace {

// An Ed25519 key pair made for the test.
class TestKey {
public:
    TestKey() {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EXPECT_NE(context, nullptr);
        EXPECT_EQ(EVP_PKEY_keygen_init(context), 1);
        // Key generation allocates the key when handed a null pointer; key_ takes ownership of it
        // below and outlives the context.
        EVP_PKEY* raw = nullptr;
        EXPECT_EQ(EVP_PKEY_keygen(context, &raw), 1);
        EVP_PKEY_CTX_free(context);
        key_.reset(raw);
    }

    std::string publicKey() const {
        // length goes in as the buffer size and comes back as the bytes written, 32 for Ed25519.
        // The string is built with that length because a raw key can contain zero bytes.
        unsigned char bytes[32];
        std::size_t length = sizeof bytes;
        EXPECT_EQ(EVP_PKEY_get_raw_public_key(key_.get(), bytes, &length), 1);
        return std::string(reinterpret_cast<const char*>(bytes), length);
    }

    std::string sign(std::string_view message) const {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // Ed25519 hashes internally, so the digest argument has to be null. The message goes
        // through in a single EVP_DigestSign call, as OpenSSL offers no update and final steps for
        // this key type.
        EXPECT_EQ(EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_.get()), 1);
        unsigned char signature[64];
        std::size_t length = sizeof signature;
        EXPECT_EQ(EVP_DigestSign(context, signature, &length, reinterpret_cast<const unsigned char*>(message.data()),
                                 message.size()),
                  1);
        EVP_MD_CTX_free(context);
        return std::string(reinterpret_cast<const char*>(signature), length);
    }

private:
    struct Free {
        void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    };
    std::unique_ptr<EVP_PKEY, Free> key_;
};

// The inputs of verify, kept apart so that a test can make them disagree: manifestBytes is what
// was signed, manifest is the parsed form that is presented with it.
struct Package {
    std::string manifestBytes;
    PresetPackageManifest manifest;
    PresetSignatureEnvelope envelope;
    PresetPackageVerifier::Files files;
};

class PresetPackageVerifierTest : public ::testing::Test {
protected:
    TestKey key;
    PresetPackageVerifier::TrustedKeys trusted{{"studio-2026", key.publicKey()}};

    static PresetPackageManifest manifestFor(const PresetPackageVerifier::Files& files) {
        PresetPackageManifest m;
        m.formatVersion = 1;
        m.packageID = "com.example.autumn-pack";
        m.version = "1.2.0";
        m.name = "Autumn Pack";
        m.minimumAppVersion = "1.0";
        m.presetFile = "autumn.ovenquillpreset";
        for (const auto& [path, contents] : files) m.files[path] = PresetPackageVerifier::digest(contents);
        m.license = "CC-BY-4.0";
        return m;
    }

    // A package whose manifest lists exactly `files` with their true digests.
    Package signedPackage(const PresetPackageVerifier::Files& files) const {
        Package p;
        p.files = files;
        p.manifest = manifestFor(files);
        // Encoded once and stored: the signature holds for exactly these bytes, so verify has to
        // receive them and not some other encoding.
        p.manifestBytes = json::encode(p.manifest);
        p.envelope = {"Ed25519", "studio-2026", base64::encode(key.sign(p.manifestBytes))};
        return p;
    }

    // Re-signs a manifest that was changed after signedPackage().
    void resign(Package& p) const {
        p.manifestBytes = json::encode(p.manifest);
        p.envelope.signature = base64::encode(key.sign(p.manifestBytes));
    }

    PresetTrust verify(const Package& p) const {
        return PresetPackageVerifier::verify(p.manifestBytes, p.manifest, p.envelope, p.files, trusted);
    }

    void expectFailure(const Package& p, PresetSecurityError::Kind kind, const std::string& message) const {
        try {
            verify(p);
            ADD_FAILURE() << "expected: " << message;
        } catch (const PresetSecurityError& e) {
            EXPECT_EQ(e.kind(), kind) << e.what();
            EXPECT_EQ(std::string(e.what()), message);
        }
    }

    // The explicit length of 10 keeps the two trailing NULs, which the constructor from a C string
    // would cut off.
    const PresetPackageVerifier::Files sampleFiles{
        {"autumn.ovenquillpreset", R"({"formatVersion": 1})"},
        {"artwork/logo.png", std::string("\x89PNG\r\n\x1a\n\0\0", 10)},
    };
};

TEST(PresetPackageBase64, StrictReadingAndStandardWriting) {
    EXPECT_EQ(base64::encode(""), "");
    EXPECT_EQ(base64::encode("f"), "Zg==");
    EXPECT_EQ(base64::encode("fo"), "Zm8=");
    EXPECT_EQ(base64::encode("foo"), "Zm9v");
    // These bytes reach both symbols past the letters and digits: the bits 111110 111111 111100
    // are 62, 63 and 60, which give +, / and 8.
    EXPECT_EQ(base64::encode("\xfb\xff"), "+/8=");
    EXPECT_EQ(base64::decode("Zm9vYg=="), std::optional<std::string>("foob"));
    EXPECT_EQ(base64::decode(""), std::optional<std::string>(""));
    // Besides wrong padding, line breaks, spaces and the URL-safe alphabet, the list has spare
    // bits that are not zero: f encodes as Zg==, and Zh== would yield the same byte with a
    // leftover 1 bit.
    for (const char* bad : {"Zg", "Zg=", "Zh==", "Zm9=", "Zg==\n", "Zm9v\nYmFy", "Z g==", "=Zg=", "Zg=a",
                            "Zm9v-_8=", "Zg===", "Zg==Zm9v"}) {
        EXPECT_FALSE(base64::decode(bad).has_value()) << bad;
    }
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    EXPECT_EQ(base64::decode(base64::encode(all)), std::optional<std::string>(all));
}

TEST(PresetPackageDigest, IsPrefixedBase64OfSha256) {
    EXPECT_EQ(PresetPackageVerifier::digest(""), "sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
    EXPECT_EQ(PresetPackageVerifier::digest("abc"), "sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
}

TEST_F(PresetPackageVerifierTest, SoundPackageVerifiesWithTheEnvelopesKey) {
    Package p = signedPackage(sampleFiles);
    EXPECT_EQ(verify(p), PresetTrust::verified("studio-2026"));
}

TEST_F(PresetPackageVerifierTest, EmptyManifestWithNoFilesVerifies) {
    Package p = signedPackage({});
    EXPECT_EQ(verify(p), PresetTrust::verified("studio-2026"));
}

TEST_F(PresetPackageVerifierTest, TrustComparesCaseAndKey) {
    EXPECT_EQ(PresetTrust::verified("K"), PresetTrust::verified("K"));
    EXPECT_NE(PresetTrust::verified("K"), PresetTrust::verified("L"));
    EXPECT_NE(PresetTrust::verified("K"), PresetTrust::included());
    EXPECT_NE(PresetTrust::verified("K"), PresetTrust::localUnsigned());
    EXPECT_NE(PresetTrust::included(), PresetTrust::localUnsigned());
}

TEST_F(PresetPackageVerifierTest, AlgorithmIsCheckedFirstAndExactly) {
    Package p = signedPackage(sampleFiles);
    p.envelope.algorithm = "ed25519";
    p.envelope.keyID = "nobody";  // the unknown key is not reported first
    expectFailure(p, PresetSecurityError::Kind::unsupportedAlgorithm,
                  "The preset uses an unsupported signature algorithm.");
    // A trailing space is enough for refusal, so the name is neither trimmed nor case-folded.
    p.envelope.algorithm = "Ed25519 ";
    expectFailure(p, PresetSecurityError::Kind::unsupportedAlgorithm,
                  "The preset uses an unsupported signature algorithm.");
}

TEST_F(PresetPackageVerifierTest, UnknownKeys) {
    Package p = signedPackage(sampleFiles);
    p.envelope.keyID = "someone-else";
    expectFailure(p, PresetSecurityError::Kind::unknownKey, "The preset was signed by an unknown key.");

    Package q = signedPackage(sampleFiles);
    EXPECT_THROW(PresetPackageVerifier::verify(q.manifestBytes, q.manifest, q.envelope, q.files, {}),
                 PresetSecurityError);
    try {
        PresetPackageVerifier::verify(q.manifestBytes, q.manifest, q.envelope, q.files, {});
    } catch (const PresetSecurityError& e) {
        EXPECT_EQ(e.kind(), PresetSecurityError::Kind::unknownKey);
    }
}

TEST_F(PresetPackageVerifierTest, MalformedSignaturesAndKeysAreInvalidSignatures) {
    const std::string invalid = "The preset signature is invalid.";
    Package good = signedPackage(sampleFiles);

    Package lineBreak = good;
    // A 64-byte signature takes 88 base64 characters. Position 40 lies between two groups of four,
    // so the line break is the only thing wrong with the text.
    lineBreak.envelope.signature.insert(40, "\n");
    expectFailure(lineBreak, PresetSecurityError::Kind::invalidSignature, invalid);

    Package shortSignature = good;
    // 63 bytes make well-formed base64, so the length of the decoded signature has to be what is
    // refused.
    shortSignature.envelope.signature = base64::encode(key.sign(good.manifestBytes).substr(0, 63));
    expectFailure(shortSignature, PresetSecurityError::Kind::invalidSignature, invalid);

    // Ed25519 public keys have 32 bytes. The map starts with 31 and is overwritten for 33 and 0.
    // An empty key under a known identifier counts as an invalid signature, not as an unknown key.
    for (std::size_t size : {31u, 33u, 0u}) {
        PresetPackageVerifier::TrustedKeys keys{{"studio-2026", key.publicKey().substr(0, 31)}};
        if (size == 33) keys["studio-2026"] = key.publicKey() + "x";
        if (size == 0) keys["studio-2026"] = "";
        try {
            PresetPackageVerifier::verify(good.manifestBytes, good.manifest, good.envelope, good.files, keys);
            ADD_FAILURE() << "a key of " << size << " bytes was accepted";
        } catch (const PresetSecurityError& e) {
            EXPECT_EQ(e.kind(), PresetSecurityError::Kind::invalidSignature);
        }
    }

    // A signature by another key under the trusted key's identifier.
    TestKey other;
    // The envelope still names studio-2026, so this signature is checked against the fixture's
    // public key and does not match.
    Package forged = good;
    forged.envelope.signature = base64::encode(other.sign(good.manifestBytes));
    expectFailure(forged, PresetSecurityError::Kind::invalidSignature, invalid);
}

TEST_F(PresetPackageVerifierTest, SignatureCoversTheExactManifestBytes) {
    Package p = signedPackage(sampleFiles);
    const std::string invalid = "The preset signature is invalid.";

    Package spaced = p;
    spaced.manifestBytes = json::dump(json::parse(p.manifestBytes)).append("\n");
    expectFailure(spaced, PresetSecurityError::Kind::invalidSignature, invalid);

    Package compact = p;
    compact.manifestBytes = json::parse(p.manifestBytes).dump();
    expectFailure(compact, PresetSecurityError::Kind::invalidSignature, invalid);

    // Same members, another order: the bytes differ, so the signature fails.
    Package reordered = p;
    std::string text = p.manifestBytes;
    // Keys are written sorted, so "version" is the last member: move it first.
    std::size_t last = text.rfind(",\n  \"version\"");
    ASSERT_NE(last, std::string::npos);
    std::size_t end = text.rfind('\n');
    // last points at the comma, and 4 skips the comma, the newline and two spaces of indentation.
    // end is the newline before the closing brace, so member holds just the version entry.
    // Position 2 below is right after the opening brace and its newline.
    std::string member = text.substr(last + 4, end - last - 4);
    text.erase(last, end - last);
    text.insert(2, "  " + member + ",\n");
    // Shows that the edited text still decodes to the same manifest, so that the refusal below can
    // come only from the bytes.
    ASSERT_EQ(json::decode<PresetPackageManifest>(text), p.manifest);
    reordered.manifestBytes = text;
    expectFailure(reordered, PresetSecurityError::Kind::invalidSignature, invalid);
}

TEST_F(PresetPackageVerifierTest, ManifestMustBeTheOneThatWasSigned) {
    // A caller that checks another file list than the signed one is refused.
    Package p = signedPackage(sampleFiles);
    // The entry goes from both the manifest and the files, so those two agree with each other.
    // Only the signed bytes still list the logo, and verify has to notice by comparing the
    // manifest with them.
    p.manifest.files.erase("artwork/logo.png");
    p.files.erase("artwork/logo.png");
    expectFailure(p, PresetSecurityError::Kind::invalidSignature, "The preset signature is invalid.");

    Package notJson = signedPackage(sampleFiles);
    notJson.manifestBytes = "not a manifest";
    // The trusted key really signs this text, so the signature matches. The refusal is for bytes
    // that are no manifest, reported as invalidSignature and not as a decoding error.
    notJson.envelope.signature = base64::encode(key.sign(notJson.manifestBytes));
    expectFailure(notJson, PresetSecurityError::Kind::invalidSignature, "The preset signature is invalid.");
}

TEST_F(PresetPackageVerifierTest, UnsafeManifestPathsAreRefusedAsSpelled) {
    using namespace std::string_literals;
    // The s suffix keeps the NUL in the last path, which would otherwise end at a. The path
    // a/b/../c is refused although it stays inside the folder: a .. segment is not resolved first.
    for (const std::string& path : {"/etc/passwd"s, "\\Windows\\evil"s, "presets/../../escape"s, "presets\\..\\escape"s,
                                    ".."s, "a/.."s, "a/b/../c"s, "https://example.com/x"s, "a\0b"s}) {
        PresetPackageVerifier::Files files{{path, "contents"}};
        Package p = signedPackage(files);  // the digest matches
        try {
            verify(p);
            ADD_FAILURE() << "accepted " << path;
        } catch (const PresetSecurityError& e) {
            EXPECT_EQ(e.kind(), PresetSecurityError::Kind::unsafePath);
            EXPECT_EQ(e.path(), path);  // as the manifest spells it
            // what() is a C string: a NUL ends it.
            EXPECT_EQ(std::string(e.what()), ("The preset contains an unsafe path: " + path).c_str());
        }
        EXPECT_THROW(PresetPackageVerifier::validateRelativePath(path), PresetSecurityError);
    }
}

TEST_F(PresetPackageVerifierTest, HarmlessPathShapesPass) {
    // Two dots count only as a whole segment: a..b passes, while a/.. in the test above does not.
    // The empty path passes too.
    for (const std::string path : {"./a.png", "art//logo.png", "a..b", "notes..txt", "~/x", "C:/x", ".hidden", ""}) {
        EXPECT_NO_THROW(PresetPackageVerifier::validateRelativePath(path)) << path;
        Package p = signedPackage({{path, "x"}});
        EXPECT_EQ(verify(p), PresetTrust::verified("studio-2026")) << path;
    }
}

TEST_F(PresetPackageVerifierTest, ListedFilesMustBePresentWithTheirDigest) {
    const std::string prefix = "The preset file digest does not match: ";

    Package missing = signedPackage(sampleFiles);
    missing.files.erase("artwork/logo.png");
    expectFailure(missing, PresetSecurityError::Kind::invalidDigest, prefix + "artwork/logo.png");

    Package changed = signedPackage(sampleFiles);
    changed.files["autumn.ovenquillpreset"] += " ";
    expectFailure(changed, PresetSecurityError::Kind::invalidDigest, prefix + "autumn.ovenquillpreset");

    // A digest in hexadecimal, or in another letter case, does not match.
    for (const std::string& digest :
         {std::string("sha256-ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"),
          std::string("SHA256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="),
          std::string("ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=")}) {
        Package p = signedPackage({{"a.txt", "abc"}});
        p.manifest.files["a.txt"] = digest;
        // Without a new signature the manifest would differ from the signed bytes, and the error
        // would be invalidSignature instead of the digest error.
        resign(p);
        expectFailure(p, PresetSecurityError::Kind::invalidDigest, prefix + "a.txt");
    }
}

TEST_F(PresetPackageVerifierTest, ExtraFilesAreRefusedAfterTheListedOnes) {
    const std::string prefix = "The preset file digest does not match: ";
    Package extra = signedPackage(sampleFiles);
    // The manifest is left alone here, so its signature still holds and only the file set has one
    // entry too many.
    extra.files["unlisted.sh"] = "#!/bin/sh";
    expectFailure(extra, PresetSecurityError::Kind::invalidDigest, prefix + "unlisted.sh");

    // A bad listed file is reported before the extra one.
    extra.files["artwork/logo.png"] = "tampered";
    expectFailure(extra, PresetSecurityError::Kind::invalidDigest, prefix + "artwork/logo.png");
}

TEST_F(PresetPackageVerifierTest, RecordsRoundTripAndReadStrictly) {
    Package p = signedPackage(sampleFiles);
    EXPECT_EQ(json::decode<PresetPackageManifest>(json::encode(p.manifest)), p.manifest);
    EXPECT_EQ(json::decode<PresetSignatureEnvelope>(json::encode(p.envelope)), p.envelope);

    json::Value document = json::parse(p.manifestBytes);
    for (const char* key :
         {"formatVersion", "packageID", "version", "name", "minimumAppVersion", "presetFile", "files", "license"}) {
        // A fresh copy for each key, so exactly one member is missing at a time.
        json::Value without = document;
        without.erase(key);
        EXPECT_THROW(json::read<PresetPackageManifest>(without), json::DecodingError) << key;
    }
    json::Value badDigest = document;
    badDigest["files"]["a"] = 5;
    EXPECT_THROW(json::read<PresetPackageManifest>(badDigest), json::DecodingError);
    EXPECT_THROW(json::decode<PresetSignatureEnvelope>(R"({"algorithm":"Ed25519","keyID":"k"})"), json::DecodingError);
}

}  // namespace
}  // namespace ovenquill
