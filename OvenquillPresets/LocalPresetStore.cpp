#include "OvenquillPresets/LocalPresetStore.h"

#include "OvenquillCore/AtomicFile.h"
#include "OvenquillCore/DocumentLimits.h"
#include "OvenquillPresets/PresetValidation.h"

#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace ovenquill {

namespace fs = std::filesystem;

// --- Errors ----------------------------------------------------------------

namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace

LocalPresetStoreError LocalPresetStoreError::invalidPreset(std::vector<std::string> entries) {
    std::string message = "The preset is invalid: " + joined(entries, "; ");
    return LocalPresetStoreError(Kind::invalidPreset, std::move(entries), message);
}

LocalPresetStoreError LocalPresetStoreError::unsupportedFile() {
    return LocalPresetStoreError(Kind::unsupportedFile, {}, "Choose a .ovenquillpreset file.");
}

LocalPresetStoreError LocalPresetStoreError::fileTooLarge() {
    return LocalPresetStoreError(Kind::fileTooLarge, {},
                                 "This preset is larger than the 96 MB limit for self-contained themes.");
}

LocalPresetStoreError LocalPresetStoreError::includedIdentifier() {
    return LocalPresetStoreError(Kind::includedIdentifier, {},
                                 "A local preset cannot replace an included Brasswick preset.");
}

LocalPresetStoreError LocalPresetStoreError::unusableIdentifier() {
    return LocalPresetStoreError(Kind::unusableIdentifier, {},
                                 "This preset's identifier cannot be used as a file name. Use a reverse-DNS "
                                 "identifier that does not begin with a dot.");
}

LocalPresetStoreError LocalPresetStoreError::fileNameTaken() {
    return LocalPresetStoreError(Kind::fileNameTaken, {},
                                 "Another installed preset already uses this preset's file name. Give the preset a "
                                 "different identifier.");
}

// --- Reading ---------------------------------------------------------------

namespace {

[[noreturn]] void failFile(const std::string& what, const fs::path& file, int error) {
    throw fs::filesystem_error(what, file, std::error_code(error, std::generic_category()));
}

bool hasPresetExtension(const fs::path& file) {
    std::string extension = file.extension().string();
    if (extension.empty()) return false;
    extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == LocalPresetStore::fileExtension;
}

// Reads a regular file of at most maximumFileSize bytes, refusing a larger
// one before reading it. The file is opened without following a symbolic
// link, and a file that grows while it is read is still refused.
std::string readBounded(const fs::path& file, std::uintmax_t maximumSize = LocalPresetStore::maximumFileSize) {
    try {
        return readWholeFile(file, maximumSize, FollowLinks::no);
    } catch (const fs::filesystem_error& e) {
        if (isFileTooLarge(e)) throw LocalPresetStoreError::fileTooLarge();
        if (e.code() == std::errc::too_many_symbolic_link_levels || e.code() == std::errc::invalid_argument ||
            e.code() == std::errc::is_a_directory) {
            throw LocalPresetStoreError::unsupportedFile();
        }
        throw;
    }
}

}  // namespace

VisualPreset LocalPresetStore::decodePreset(const fs::path& file, std::uintmax_t maximumSize) {
    if (!hasPresetExtension(file)) throw LocalPresetStoreError::unsupportedFile();
    fs::file_status status = fs::symlink_status(file);  // throws when it cannot be examined
    if (status.type() == fs::file_type::not_found) {
        failFile("cannot read file", file, ENOENT);
    }
    if (status.type() != fs::file_type::regular) throw LocalPresetStoreError::unsupportedFile();
    if (fs::file_size(file) > maximumSize) throw LocalPresetStoreError::fileTooLarge();
    std::string bytes = readBounded(file, maximumSize);
    VisualPreset preset = limits::decodeDocument<VisualPreset>(bytes);
    auto errors = errorIssues(PresetValidator::validate(preset));
    if (!errors.empty()) {
        std::vector<std::string> entries;
        entries.reserve(errors.size());
        for (const auto& issue : errors) entries.push_back(issue.path.str() + ": " + issue.message.str());
        throw LocalPresetStoreError::invalidPreset(std::move(entries));
    }
    return preset;
}

VisualPreset LocalPresetStore::inspect(const fs::path& file, std::uintmax_t maximumSize) {
    return decodePreset(file, maximumSize);
}

// --- Listing ---------------------------------------------------------------

namespace {

// Orders names as a file manager does: case is ignored and runs of digits
// compare by their value, in the user's locale.
class NameOrder {
public:
    NameOrder() {
        // The POSIX locale (no language set) orders capitals before every
        // small letter; use the root order there.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX" || std::string_view(locale.getLanguage()).empty()) {
            locale = icu::Locale::getRoot();
        }
        UErrorCode status = U_ZERO_ERROR;
        collator_.reset(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status)) {
            collator_.reset();
            return;
        }
        collator_->setStrength(icu::Collator::SECONDARY);
        collator_->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }

    bool less(const std::string& a, const std::string& b) const {
        if (!collator_) return a < b;
        UErrorCode status = U_ZERO_ERROR;
        auto result = collator_->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                             icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
        if (U_FAILURE(status)) return a < b;
        return result == UCOL_LESS;
    }

private:
    std::unique_ptr<icu::Collator> collator_;
};

}  // namespace

std::vector<VisualPreset> LocalPresetStore::loadInstalled(const fs::path& folder) {
    std::vector<VisualPreset> presets;
    // Temporary files of installs cut off by a crash go first.
    removeStaleTemporaryFiles(folder);
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) return presets;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        const fs::path& entry = it->path();
        std::string name = entry.filename().string();
        if (name.empty() || name.front() == '.') continue;  // hidden
        if (!hasPresetExtension(entry)) continue;
        try {
            presets.push_back(decodePreset(entry));
        } catch (const std::exception&) {
            // A file that cannot be used is left out of the list.
        }
    }
    NameOrder order;
    std::stable_sort(presets.begin(), presets.end(), [&order](const VisualPreset& a, const VisualPreset& b) {
        return order.less(a.name.str(), b.name.str());
    });
    return presets;
}

// --- Installing ------------------------------------------------------------

std::string LocalPresetStore::safeFilename(std::string_view id) {
    // Each code point on its own: a letter's grapheme cluster can swallow a
    // following "/" or NUL (U+0D4E then "/"), so clusters are never kept whole.
    std::string out;
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(id.data(), static_cast<int32_t>(id.size())));
    auto keep = [](UChar32 c) {
        if (c == '.' || c == '-') return true;
        if (c == 0xFFFD) return false;
        // Marks are kept so that accented letters stay whole.
        return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE ||
               (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
    };
    for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
        UChar32 c = text.char32At(i);
        if (keep(c)) {
            icu::UnicodeString(c).toUTF8String(out);
        } else {
            out += '-';
        }
    }
    return out;
}

fs::path LocalPresetStore::defaultFolder() {
    fs::path base;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome && fs::path(dataHome).is_absolute()) {
        base = dataHome;
    } else if (home && *home && fs::path(home).is_absolute()) {
        base = fs::path(home) / ".local" / "share";
    } else {
        std::error_code error;
        base = fs::temp_directory_path(error);
        if (error) base = "/tmp";
    }
    return base / "Brasswick Studio" / "Presets";
}

namespace {

// The identifier of an existing installed file, when it can be read.
std::optional<Text> installedIdentifier(const fs::path& file) {
    try {
        std::string bytes = readBounded(file);
        limits::checkJsonValueCount(bytes);
        json::Value document = json::parse(bytes);
        if (document.is_object()) {
            auto id = document.find("id");
            if (id != document.end() && id->is_string()) return Text(id->get<std::string>());
        }
    } catch (const std::exception&) {}
    return std::nullopt;
}

}  // namespace

VisualPreset LocalPresetStore::install(const fs::path& source, const fs::path& folder) {
    VisualPreset preset = decodePreset(source);
    if (preset.id.str().starts_with(reservedIdentifierPrefix)) throw LocalPresetStoreError::includedIdentifier();

    std::string fileName = safeFilename(preset.id.str()) + "." + std::string(fileExtension);
    // A name beginning with a dot would be hidden and never listed again.
    if (fileName.front() == '.' || fileName.size() > 255) throw LocalPresetStoreError::unusableIdentifier();
    std::string bytes = json::encode(preset);

    fs::create_directories(folder);
    fs::path destination = folder / fileName;
    std::error_code error;
    fs::file_status existing = fs::symlink_status(destination, error);
    if (!error && existing.type() == fs::file_type::regular) {
        // Identifiers that differ only in replaced characters share a file
        // name; never let one preset silently replace another.
        auto id = installedIdentifier(destination);
        if (id && *id != preset.id) throw LocalPresetStoreError::fileNameTaken();
    }
    writeFileAtomically(destination, bytes);
    return preset;
}

}  // namespace ovenquill
