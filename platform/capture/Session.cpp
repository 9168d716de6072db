/*
 * Keeps the wanted state (input, preset, running flag) apart from the camera that is really
 * active, and lets applyLocked close the gap between them. Input and preset changes store their
 * value under mutex_, release it, and call applyLocked unless a configuration is open. Outputs and
 * frame stores go to the router instead, which is the sink the camera delivers to. Where both are
 * needed, operationMutex_ is taken before mutex_.
 */
#include "platform/capture/Session.h"

#include <algorithm>
#include <map>
#include <typeinfo>

namespace platform::capture {

namespace {
// Which session each input belongs to: inputs carry no back reference of their own.
std::mutex ownersMutex;
// The map is keyed by address and guarded by ownersMutex, which callers must hold. Its weak
// references let a registered session still be destroyed.
std::map<const DeviceInput*, std::weak_ptr<Session>>& inputOwners() {
    static std::map<const DeviceInput*, std::weak_ptr<Session>> owners;
    return owners;
}

bool inputOwnedElsewhere(const DeviceInput* input, const Session* session) {
    std::lock_guard lock(ownersMutex);
    auto& owners = inputOwners();
    auto it = owners.find(input);
    if (it == owners.end()) return false;
    auto owner = it->second.lock();
    // An entry whose session is gone is dropped here, so the input can be added again.
    if (!owner) {
        owners.erase(it);
        return false;
    }
    return owner.get() != session;
}
}  // namespace

std::shared_ptr<Session> Session::make() { return std::make_shared<Session>(); }

Session::~Session() {
    // The router's address tells the source who is asking, so a camera that now runs for another
    // session is left running.
    if (activeSource_) activeSource_->stop(router_.get());
    std::lock_guard lock(ownersMutex);
    if (input_) inputOwners().erase(input_.get());
    for (const auto& output : outputs_) output->detach();
}

bool Session::configuring() const {
    std::lock_guard lock(mutex_);
    return configurationDepth_ > 0;
}

void Session::beginConfiguration() {
    std::lock_guard lock(mutex_);
    ++configurationDepth_;
}

void Session::commitConfiguration() {
    std::lock_guard operation(operationMutex_);
    {
        std::lock_guard lock(mutex_);
        if (configurationDepth_ == 0) return;
        // With two nested begins the first commit takes the depth from 2 to 1 and returns; the
        // second reaches 0 and applies. A commit without a begin is ignored.
        if (--configurationDepth_ > 0) return;
    }
    applyLocked();
}

std::string Session::sessionPreset() const {
    std::lock_guard lock(mutex_);
    return preset_;
}

bool Session::canSetSessionPreset(const std::string& preset) const {
    return SessionPreset::captureSize(preset).has_value();
}

void Session::setSessionPreset(const std::string& preset) {
    if (!canSetSessionPreset(preset)) return;
    std::lock_guard operation(operationMutex_);
    {
        std::lock_guard lock(mutex_);
        preset_ = preset;
    }
    // configuring() locks mutex_ itself and that mutex is not recursive, hence the inner block
    // that releases it first.
    if (!configuring()) applyLocked();
}

bool Session::canAddInput(const std::shared_ptr<DeviceInput>& input) const {
    if (!input || !input->device()) return false;
    {
        std::lock_guard lock(mutex_);
        if (input_) return false;
    }
    return !inputOwnedElsewhere(input.get(), this);
}

void Session::addInput(const std::shared_ptr<DeviceInput>& input) {
    if (!canAddInput(input)) return;
    std::lock_guard operation(operationMutex_);
    {
        std::lock_guard lock(mutex_);
        input_ = input;
    }
    {
        std::lock_guard lock(ownersMutex);
        inputOwners()[input.get()] = weak_from_this();
    }
    if (!configuring()) applyLocked();
}

void Session::removeInput(const std::shared_ptr<DeviceInput>& input) {
    std::lock_guard operation(operationMutex_);
    {
        std::lock_guard lock(mutex_);
        if (!input || input_ != input) return;
        input_.reset();
    }
    {
        std::lock_guard lock(ownersMutex);
        inputOwners().erase(input.get());
    }
    if (!configuring()) applyLocked();
}

std::vector<std::shared_ptr<DeviceInput>> Session::inputs() const {
    std::lock_guard lock(mutex_);
    if (input_) return {input_};
    return {};
}

bool Session::hasInput(MediaType mediaType) const {
    std::lock_guard lock(mutex_);
    return input_ && input_->device() && input_->device()->hasMediaType(mediaType);
}

std::shared_ptr<Device> Session::videoDevice() const {
    std::lock_guard lock(mutex_);
    return input_ ? input_->device() : nullptr;
}

bool Session::canAddOutput(const std::shared_ptr<Output>& output) const {
    if (!output) return false;
    if (auto owner = output->session()) return false;
    std::lock_guard lock(mutex_);
    for (const auto& present : outputs_) {
        // Kinds are compared by exact dynamic type: a second object of the same class is refused,
        // while a derived class counts as another kind.
        if (present == output || typeid(*present) == typeid(*output)) return false;
    }
    return true;
}

void Session::addOutput(const std::shared_ptr<Output>& output) {
    // Null when no shared_ptr owns the session, as for one on the stack; the output is then not
    // added.
    auto self = weak_from_this().lock();
    if (!self || !canAddOutput(output)) return;
    std::vector<std::shared_ptr<Output>> snapshot;
    {
        std::lock_guard lock(mutex_);
        outputs_.push_back(output);
        snapshot = outputs_;
    }
    // The output learns its session before the router can pass it frames. Both calls get along
    // without mutex_, working from the snapshot taken under it.
    output->attach(self);
    router_->setOutputs(std::move(snapshot));
}

void Session::removeOutput(const std::shared_ptr<Output>& output) {
    std::vector<std::shared_ptr<Output>> snapshot;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(outputs_.begin(), outputs_.end(), output);
        if (it == outputs_.end()) return;
        outputs_.erase(it);
        snapshot = outputs_;
    }
    output->detach();
    router_->setOutputs(std::move(snapshot));
}

std::vector<std::shared_ptr<Output>> Session::outputs() const {
    std::lock_guard lock(mutex_);
    return outputs_;
}

void Session::startRunning() {
    std::lock_guard operation(operationMutex_);
    // The flag stays true when the camera fails to start, so a second call returns here. A stop
    // followed by a start, or the next applied change, tries the camera again.
    if (running_.exchange(true)) return;
    applyLocked();
}

void Session::stopRunning() {
    std::lock_guard operation(operationMutex_);
    if (!running_.exchange(false)) return;
    applyLocked();
}

std::optional<Error> Session::runtimeError() const {
    std::lock_guard lock(mutex_);
    return runtimeError_;
}

void Session::addFrameStore(const std::shared_ptr<LatestFrame>& store) { router_->addFrameStore(store); }

void Session::removeFrameStore(const LatestFrame* store) { router_->removeFrameStore(store); }

void Session::applyLocked() {
    std::shared_ptr<FrameSource> wanted;
    CaptureSize size;
    {
        std::lock_guard lock(mutex_);
        if (running_.load() && input_ && input_->device()) wanted = input_->device()->frameSource();
        size = SessionPreset::captureSize(preset_).value_or(CaptureSize{});
    }
    // Nothing to do when the same camera already has this size, or when none is wanted and none is
    // active. Going from "high" to "1920x1080" keeps the camera running, as both mean 1920 x 1080;
    // going from "medium" to "low" restarts it.
    if (activeSource_ == wanted && (!wanted || activeSize_ == size)) return;
    if (activeSource_) activeSource_->stop(router_.get());
    // Forgotten before the new start, so a failed start leaves no active source and a later call
    // does not take the camera for running.
    activeSource_.reset();
    if (!wanted) return;
    // Starting may block, so mutex_ is free here and getters on other threads need not wait for
    // the camera.
    const bool started = wanted->start(router_, size);
    std::lock_guard lock(mutex_);
    if (started) {
        activeSource_ = std::move(wanted);
        activeSize_ = size;
        // A successful start is what clears the error; stopping the session keeps it readable.
        runtimeError_.reset();
    } else {
        runtimeError_ = wanted->lastError().value_or(Error::make(
            Error::DEVICE_NOT_AVAILABLE, "The camera " + wanted->description() + " could not start."));
    }
}

}  // namespace platform::capture
