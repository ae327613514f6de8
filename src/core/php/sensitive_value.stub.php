<?php

/** @generate-class-entries */

/**
 * Stands in for an argument that was passed to a #[\SensitiveParameter].
 *
 * @strict-properties
 * @not-serializable
 */
final class OrvaneSensitiveValue
{
    private readonly mixed $value;

    public function __construct(mixed $value) {}

    public function getValue(): mixed {}

    public function __debugInfo(): array {}
}
