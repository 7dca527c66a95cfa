#pragma once

// What every part of the studio model shares: the model it belongs to and the
// rule for its fields (a setter stores a new value and emits the field's
// change signal only when the value differs from the stored one).

#include <QObject>

#include <utility>

namespace ovenquill {

class StudioModel;

class StudioModelPart : public QObject {
public:
    StudioModelPart(const StudioModelPart&) = delete;
    StudioModelPart& operator=(const StudioModelPart&) = delete;

protected:
    explicit StudioModelPart(StudioModel& model) : model_(model) {}

    template <class Part, class T, class U>
    static void assign(Part* part, T& field, U&& value, void (Part::*changed)()) {
        if (field == value) return;
        field = std::forward<U>(value);
        emit(part->*changed)();
    }

    StudioModel& model_;
};

}  // namespace ovenquill
