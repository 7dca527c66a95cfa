#include "OvenquillApp/Model/LocalizedCompare.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <memory>

namespace ovenquill {

namespace {

// Collators are not safe to share between threads; each thread keeps its own.
class NameCollator {
public:
    explicit NameCollator(bool numeric) {
        UErrorCode status = U_ZERO_ERROR;
        // The C locale maps to ICU's POSIX tailoring, which orders by code
        // point (capitals first); names are then ordered by the root rules.
        icu::Locale locale = icu::Locale::getDefault();
        if (std::string_view(locale.getVariant()) == "POSIX" || std::string_view(locale.getLanguage()).empty()) {
            locale = icu::Locale::getRoot();
        }
        collator_.reset(icu::Collator::createInstance(locale, status));
        if (U_FAILURE(status)) {
            collator_.reset();
            return;
        }
        collator_->setStrength(icu::Collator::SECONDARY);
        if (numeric) collator_->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }

    int compare(std::string_view a, std::string_view b) const {
        if (collator_) {
            UErrorCode status = U_ZERO_ERROR;
            UCollationResult r =
                collator_->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                       icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
            if (U_SUCCESS(status)) return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
        }
        return a < b ? -1 : (b < a ? 1 : 0);
    }

private:
    std::unique_ptr<icu::Collator> collator_;
};

}  // namespace

int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b) {
    thread_local NameCollator collator(false);
    return collator.compare(a, b);
}

int localizedStandardCompare(std::string_view a, std::string_view b) {
    thread_local NameCollator collator(true);
    return collator.compare(a, b);
}

}  // namespace ovenquill
