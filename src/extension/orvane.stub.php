<?php

/** @generate-class-entries */

/**
 * orvaneinfo() prints its report.
 *
 * @var int
 */
const ORVANE_INFO_PRINT = 1;

/**
 * orvaneinfo() returns its report.
 *
 * @var int
 */
const ORVANE_INFO_ARRAY = 2;

/**
 * orvaneinfo() does not test the link to the daemon.
 *
 * @var int
 */
const ORVANE_INFO_NO_PING = 4;

/**
 * orvaneinfo() only tests the link to the daemon.
 *
 * @var int
 */
const ORVANE_INFO_PING = 0;

/** Does nothing. */
function lumo_disable(): void {}

/** Does nothing. */
function lumo_enable(): void {}

/** Fires the custom monitoring rules named "Custom Event"; false when there is none. */
function monitor_custom_event(string $type, string $text, mixed $userData = null, int $userSeverity = -2): ?bool {}

/** @alias monitor_custom_event */
function yent_monitor_custom_event(string $type, string $text, mixed $userData = null, int $userSeverity = -2): ?bool {}

/** Fires the custom monitoring rules named $ruleName; false when there is none. */
function monitor_custom_event_ex(string $type, string $text, string $ruleName, mixed $userData = null): ?bool {}

/** @alias monitor_custom_event_ex */
function yent_monitor_custom_event_ex(string $type, string $text, string $ruleName, mixed $userData = null): ?bool {}

/**
 * Marks this moment in the request's code trace. Returns the event's number, from 1; null when the request is
 * not recorded; 0 when code tracing is switched off.
 */
function yent_codetracing_event(string $eventName): ?int {}

/** Reports the build and the state of the link to the daemon. Without ORVANE_INFO_ARRAY: whether the link works. */
function orvaneinfo(int $flags = ORVANE_INFO_PRINT): array|bool {}
