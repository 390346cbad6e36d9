// Replaced by the controller's sources.
