<?php

/** @generate-class-entries */

/**
 * A plugin of the Lumo inspector: it has callables run around the calls of the user functions that it names.
 *
 * @not-serializable
 */
#[\AllowDynamicProperties]
final class LumoPlugin
{
    public function __construct(string $namespace, bool $enabled = false) {}

    /**
     * Each callable takes (array $context, array &$storage). False when both are null, or when this plugin
     * already traces the function.
     */
    public function traceFunction(string $funcName, ?callable $enterFunc, ?callable $leaveFunc): bool {}

    /** A call in progress is still followed to its end. */
    public function untraceFunction(string $funcName): bool {}

    public function hasTraceFunction(string $funcName): bool {}

    /** Enables the plugin at the next call of that function, for the calls that start later. */
    public function setEnabledAfter(string $funcName): void {}

    public function setEnabled(bool $enable = true): void {}

    public function isEnabled(): bool {}
}
